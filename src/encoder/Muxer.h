#pragma once

// Writing encoded packets into the output container, shared by the encoding threads.

#include "encoder/AvSupport.h"
#include "encoder/StatusLine.h"

#include <deque>
#include <functional>
#include <mutex>

namespace kestrava::encoder {

// Writes packets of all streams into the container (interleaved by libavformat) and keeps the
// numbers the status line shows.
class Muxer {
public:
    explicit Muxer(AVFormatContext* oc) : oc_(oc) {}

    // The time the status line shows is the pictures' alone: for video encoders that hold many
    // pictures back (HEVC, AV1), the sound written meanwhile would run seconds ahead of the work.
    void TimeByPictures() { timeByPictures_ = true; }

    // Sound that runs ahead of the picture waits in the muxer until the picture reaches it, so
    // that the file's sound ends where its picture does when a stop drops the pictures still
    // queued or held by the video encoder. For outputs whose picture is encoded.
    void HoldSoundToPicture() { holdSound_ = true; }
    // The other way round: pictures that run ahead of the sound of `sound` (the output's main
    // sound, whose encoder may hold seconds of it back) wait until the sound reaches them, so that
    // a stop ends the picture where the sound ends instead of leaving seconds of picture without
    // sound. At most kMostHeldPictureSeconds or kMostHeldPictureBytes wait; beyond that the
    // oldest is written.
    void HoldPictureToSound(const AVStream* sound) { soundIndex_ = sound->index; }
    static constexpr double kMostHeldPictureSeconds = 60;
    static constexpr int64_t kMostHeldPictureBytes = 256 << 20;
    void Write(AVPacket* packet, AVStream* stream, AVRational encoderBase, bool video);
    // A packet of a stream whose times say nothing of the progress (copied subtitles, read ahead
    // of the pictures and sound).
    void WriteAside(AVPacket* packet, AVStream* stream, AVRational packetBase);
    Progress Snapshot();
    void SetFinalBytes(int64_t bytes);
    // The picture's stream has ended: the sound held for it is written, after a stop only what
    // ends within one of its frames of the picture, and later sound is judged the same way.
    // Called by the video stage, and before the trailer in any case.
    void PictureEnded(bool stopped);
    // The main sound's stream has ended: the pictures held for it are written, after a stop only
    // those that end within one of their frames of the sound, and later pictures are judged the
    // same way. `decodedTo` is how far the source's sound had been decoded (output seconds): the
    // picture is cut only where decoded sound kept up with it, so the sound missing at its end is
    // what the encoding held back; never where the source's sound itself ends (or pauses) before
    // the picture. Called by the sound's encoding stage, and before the trailer in any case.
    void SoundEnded(bool stopped, double decodedTo);
    // How far decoded sound may lag the picture and still count as beside it: the source's own
    // interleaving of sound and picture.
    static constexpr double kSoundBesidePictureSeconds = 1.0;

private:
    // A packet that waits for the other stream: sound for the picture, or a picture for the sound.
    struct HeldPacket {
        av::PacketPtr packet;
        double end = 0;    // seconds
        double frame = 0;  // the packet's own length, in seconds
    };
    bool PastPicture(const HeldPacket& sound) const { return sound.end > videoEnd_ + sound.frame; }
    bool PastSound(const HeldPacket& picture) const { return picture.end > soundEnd_ + picture.frame; }
    void WriteLocked(AVPacket* packet, double end, bool video);
    void ReleaseHeldSound();
    void ReleaseHeldPictures();
    // Holds a picture that runs ahead of the sound; false when it is to be written now.
    bool HoldPicture(AVPacket* packet, double end, double frame);

    std::mutex mutex_;
    AVFormatContext* oc_;
    Progress progress_;
    double videoEnd_ = 0;
    bool timeByPictures_ = false;
    bool holdSound_ = false;
    bool pictureEnded_ = false;
    bool cutAtPicture_ = false;
    std::deque<HeldPacket> heldSound_;
    int soundIndex_ = -1;   // the stream pictures are held to; -1: none
    double soundEnd_ = 0;   // the end of that stream's packets so far, seconds
    bool soundEnded_ = false;
    bool cutAtSound_ = false;
    bool droppingPictures_ = false;  // after a stop, from the first picture past the sound on
    std::deque<HeldPacket> heldPictures_;
    int64_t heldPictureBytes_ = 0;
    double writtenEnd_ = 0;  // the status's time as far as written
    bool cut_ = false;       // a stop dropped packets: the status tells what was written
};

// Called with each packet an encoder gives, before it is written (times in the encoder's base).
using PacketHook = std::function<void(AVPacket*)>;

// Sends one frame (nullptr: flush) and writes every packet the encoder gives back (SendFrame).
void EncodeFrame(AVCodecContext* encoder, const AVFrame* frame, AVPacket* packet, Muxer& muxer, AVStream* stream,
                 bool video, const PacketHook& hook = {});

}  // namespace kestrava::encoder
