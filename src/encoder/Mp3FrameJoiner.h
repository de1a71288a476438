#pragma once

// MP3 (MPEG-1, 2 and 2.5 Layer III) frames taken apart and joined again into one stream.
//
// A Layer III frame's main data (its scale factors and Huffman-coded spectrum) need not sit in
// its own slot: the side info's main_data_begin says how many bytes before the slot it begins, in
// the slots of the frames before it (the bit reservoir: up to 511 bytes for MPEG-1, 255 for
// MPEG-2 and 2.5). Frames of several encoders (each encoding its own chunk of the sound after a
// lead-in whose frames are dropped) cannot simply be written one after another: the first kept
// frame of each chunk points back into its own encoder's dropped frames.
//
// Mp3FrameSplitter reads one encoder's frames and takes each apart into its head (header, CRC,
// side info) and its own main data. Mp3FrameJoiner lays the kept frames out again: each frame's
// main data as early as the stream allows, main_data_begin and the CRC rewritten, and where a
// frame's main data does not fit, that frame raised to a higher bit rate.
//
// Pure byte work: no libav call.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace kestrava::encoder {

// One Layer III frame header (MPEG-1, 2 or 2.5).
struct Mp3Header {
    int version = 1;        // 1, 2 or 25 (2.5)
    int bitrateIndex = 1;   // 1..14: free format (0) and 15 are refused
    int sampleRate = 44100;
    bool padding = false;
    bool crc = false;       // protected: a 16-bit CRC follows the header
    int channels = 2;       // 1 or 2

    int BitRate() const;         // bits per second
    int FrameBytes() const;      // the whole frame
    int SideInfoBytes() const;
    int HeadBytes() const;       // header, CRC and side info
    int SlotBytes() const;       // the main-data slot: FrameBytes - HeadBytes
    int MaxBack() const;         // how far main data may begin before its slot: 511 (MPEG-1) or 255
};

// The header at p (4 bytes at least), or nullopt where it is not a Layer III header this joiner
// can lay out; then *fault (where given) says why, in plain words.
std::optional<Mp3Header> ParseMp3Header(const uint8_t* p, size_t size, std::string* fault = nullptr);

// Whether frames of this stream can always be joined: raising one frame to the version's highest
// bit rate gives it at least MaxBack() more slot bytes, which covers any reservoir a seam can lack
// (see Mp3FrameJoiner). 44.1 kHz MPEG-1, for example, joins always up to 160 kb/s.
bool Mp3JoinsAlways(const Mp3Header& h);

// The header (unpadded, without CRC) of the frames of a constant bit rate stream; nullopt where
// no Layer III header names that sample rate and bit rate.
std::optional<Mp3Header> Mp3HeaderOf(int sampleRate, int channels, int64_t bitRate);

// A frame taken apart: its header, CRC and side info as the encoder gave them, and its own main
// data (the side info's part2_3_length of every granule and channel, rounded up to whole bytes),
// gathered from wherever main_data_begin put it.
struct Mp3Unit {
    std::vector<uint8_t> head;
    std::vector<uint8_t> mainData;
};

// Takes apart the frames of ONE encoder, in its own order: every frame it gives, those that will
// be dropped too, since later frames' main data may lie in their slots. Keeps the last 511 bytes
// of slots.
class Mp3FrameSplitter {
public:
    // The frame taken apart; nullopt for a frame whose main data begins before the first slot
    // byte this splitter saw (a reader that starts in the middle of a stream cannot take its
    // first frames apart: they can only be dropped). Throws EncoderError for a frame that is not
    // Layer III, is cut short or runs past its header's length, or whose main data runs past its
    // own slot.
    std::optional<Mp3Unit> Split(const uint8_t* frame, size_t size);

private:
    std::vector<uint8_t> recent_;  // the last slot bytes, at most 511
    int64_t seen_ = 0;             // slot bytes seen in all
};

// Lays frames taken apart (of any number of encoders, in stream order) out again as one stream.
//
// Each frame keeps its header and side info but for three things: main_data_begin, rewritten to
// where its main data now begins; the CRC (where the frame has one), computed again; and the bit
// rate, where its main data does not fit (below). Its main data begins as early as allowed: at
// the end of the previous frame's main data, or MaxBack() bytes before its own slot where that is
// later. The bytes between main datas are zero (ancillary data).
//
// Why as early as allowed is safe. Within one encoder's frames, placing each frame's main data as
// early as allowed never ends it later than the encoder placed it (the encoder's placement obeys
// the same two limits), so whatever fitted in the encoder's slots still fits. At a seam from
// encoder A to encoder B, if A's frames left at least as much room before the seam frame's slot as
// B's own frames had left it, the same holds from there on. If A left d bytes less, each of B's
// frames from there on ends its main data at most d bytes later in its slot than B put it (the
// lag), and the lag never grows: a frame that no longer fits in its slot needs at most the lag in
// more slot bytes, and what it is raised by comes off the lag. Raising one frame by d restores the
// room B had; where Mp3JoinsAlways holds, raising any frame can give it MaxBack() >= d more bytes,
// so no frame can fail to fit.
//
// A frame whose main data does not fit in the room before it and its own slot is raised to the
// lowest higher bit rate index at which it fits (its padding bit kept), and counted; where none
// does, Add throws.
//
// A frame is finished, and can be taken, once no later frame's main data can reach into its slot;
// frames come out in the order they went in.
class Mp3FrameJoiner {
public:
    // Throws EncoderError for a head that is not a Layer III header with its side info, for a
    // main data whose length is not the one its side info gives, for a frame whose version, sample
    // rate or channel count differs from the first frame's, for one that fits at no bit rate, and
    // after Finish.
    void Add(Mp3Unit unit);

    // Whether a finished frame waits.
    bool Ready() const;

    // The oldest finished frame, whole: header, CRC, side info and slot. Throws EncoderError when
    // none is finished.
    std::vector<uint8_t> Take();

    // The end of the stream: every frame held is finished.
    void Finish();

    // The frames raised to a higher bit rate so far.
    int RaisedFrames() const { return raised_; }

private:
    struct Held {
        std::vector<uint8_t> head;
        std::vector<uint8_t> slot;
        int64_t slotStart = 0;  // in the stream's slot bytes (headers and side info not counted)
    };

    // Where the next frame's main data can begin at the earliest.
    int64_t NextDataStart() const;

    std::optional<Mp3Header> first_;  // version, sample rate and channels of the stream
    std::deque<Held> held_;
    int64_t dataEnd_ = 0;  // the end of the last frame's main data, in slot bytes
    int64_t slotEnd_ = 0;  // the end of the last frame's slot: the next slot begins here
    bool finished_ = false;
    int raised_ = 0;
};

}  // namespace kestrava::encoder
