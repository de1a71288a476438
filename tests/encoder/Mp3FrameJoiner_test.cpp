// MP3 frames taken apart and joined again (encoder/Mp3FrameJoiner.h), on real frames: packaged
// music encoded in the test by libmp3lame through libavcodec, and every stream decoded frame by
// frame by libavcodec's MP3 decoders, which must take every frame without a word and give exactly
// the samples expected.

#include "EncoderTestSupport.h"

#include "av/AvHandles.h"
#include "encoder/AvSupport.h"
#include "encoder/Mp3FrameJoiner.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace encoder_test;
using kestrava::encoder::EncoderError;
using kestrava::encoder::Mp3FrameJoiner;
using kestrava::encoder::Mp3FrameSplitter;
using kestrava::encoder::Mp3Header;
using kestrava::encoder::Mp3JoinsAlways;
using kestrava::encoder::Mp3Unit;
using kestrava::encoder::ParseMp3Header;

namespace {

using Bytes = std::vector<uint8_t>;
using Frames = std::vector<Bytes>;

struct Format {
    int rate = 44100;
    int channels = 2;
    int kbps = 128;
    int FrameSamples() const { return rate >= 32000 ? 1152 : 576; }
};

// ---- Bits of a frame, read and written here on their own (the side info's layout).
uint32_t GetBits(const uint8_t* p, size_t at, int count) {
    uint32_t v = 0;
    for (int i = 0; i < count; ++i, ++at)
        v = v << 1 | ((p[at / 8] >> (7 - at % 8)) & 1u);
    return v;
}

void SetBits(uint8_t* p, size_t at, int count, uint32_t v) {
    for (int i = count - 1; i >= 0; --i, ++at) {
        const uint8_t bit = uint8_t(0x80 >> (at % 8));
        p[at / 8] = uint8_t((v >> i) & 1 ? p[at / 8] | bit : p[at / 8] & ~bit);
    }
}

bool IsMpeg1(const uint8_t* frame) { return ((frame[1] >> 3) & 3) == 3; }
bool Protected(const uint8_t* frame) { return (frame[1] & 1) == 0; }
size_t SideInfoAt(const uint8_t* frame) { return Protected(frame) ? 6 : 4; }

int MainDataBegin(const Bytes& frame) {
    return int(GetBits(frame.data() + SideInfoAt(frame.data()), 0, IsMpeg1(frame.data()) ? 9 : 8));
}

int BitrateIndex(const Bytes& frame) { return frame[2] >> 4; }

// Where every granule-channel's part2_3_length (12 bits) lies in a frame's (or head's) side info,
// in bits.
std::vector<size_t> Part23LengthsAt(const uint8_t* frame) {
    const bool mpeg1 = IsMpeg1(frame), mono = (frame[3] >> 6) == 3;
    const int channels = mono ? 1 : 2;
    const size_t first = mpeg1 ? 9 + (mono ? 5 : 3) + 4 * size_t(channels) : 8 + (mono ? 1 : 2);
    std::vector<size_t> at;
    for (int g = 0; g < (mpeg1 ? 2 : 1) * channels; ++g)
        at.push_back(first + (mpeg1 ? 59 : 63) * size_t(g));
    return at;
}

void SetAllPart23Lengths(uint8_t* frame, uint32_t bits) {
    for (const size_t at : Part23LengthsAt(frame))
        SetBits(frame + SideInfoAt(frame), at, 12, bits);
}

int MainDataBytes(const Bytes& frame) {
    uint32_t bits = 0;
    for (const size_t at : Part23LengthsAt(frame.data()))
        bits += GetBits(frame.data() + SideInfoAt(frame.data()), at, 12);
    return int((bits + 7) / 8);
}

// ---- Encoding and decoding through libavcodec, every call checked.
void Check(int result, const std::string& what) {
    if (result < 0)
        throw std::runtime_error(what + ": " + kestrava::encoder::AvErrorText(result));
}

void ReceivePackets(AVCodecContext* encoder, AVPacket* packet, Frames& frames) {
    for (;;) {
        const int r = avcodec_receive_packet(encoder, packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return;
        Check(r, "avcodec_receive_packet");
        frames.emplace_back(packet->data, packet->data + packet->size);
        av_packet_unref(packet);
    }
}

// The frames libmp3lame makes of `frames` frames' samples of the music from frame `first` on
// (a fresh encoder, flushed at the end), one frame a packet.
Frames EncodeMp3(const std::vector<int16_t>& music, const Format& f, int first, int frames) {
    const AVCodec* codec = avcodec_find_encoder_by_name("libmp3lame");
    if (!codec)
        throw std::runtime_error("libavcodec has no libmp3lame encoder");
    kestrava::av::CodecContextPtr encoder(avcodec_alloc_context3(codec));
    encoder->sample_rate = f.rate;
    encoder->sample_fmt = AV_SAMPLE_FMT_S16P;
    encoder->bit_rate = int64_t(f.kbps) * 1000;
    av_channel_layout_default(&encoder->ch_layout, f.channels);
    Check(avcodec_open2(encoder.get(), codec, nullptr), "opening libmp3lame");
    if (encoder->frame_size != f.FrameSamples())
        throw std::runtime_error("libmp3lame's frame is " + std::to_string(encoder->frame_size) + " samples");
    const size_t n = size_t(f.FrameSamples()), channels = size_t(f.channels);
    if ((size_t(first) + size_t(frames)) * n * channels > music.size())
        throw std::runtime_error("the music is too short");
    kestrava::av::FramePtr frame(av_frame_alloc());
    kestrava::av::PacketPtr packet(av_packet_alloc());
    Frames out;
    for (int k = 0; k < frames; ++k) {
        frame->nb_samples = int(n);
        frame->format = AV_SAMPLE_FMT_S16P;
        frame->sample_rate = f.rate;
        Check(av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout), "av_channel_layout_copy");
        Check(av_frame_get_buffer(frame.get(), 0), "av_frame_get_buffer");
        const int16_t* from = music.data() + (size_t(first) + size_t(k)) * n * channels;
        for (size_t c = 0; c < channels; ++c) {
            auto* plane = reinterpret_cast<int16_t*>(frame->extended_data[c]);
            for (size_t i = 0; i < n; ++i)
                plane[i] = from[i * channels + c];
        }
        frame->pts = int64_t(k) * int64_t(n);
        Check(avcodec_send_frame(encoder.get(), frame.get()), "avcodec_send_frame");
        av_frame_unref(frame.get());
        ReceivePackets(encoder.get(), packet.get(), out);
    }
    Check(avcodec_send_frame(encoder.get(), nullptr), "flushing libmp3lame");
    ReceivePackets(encoder.get(), packet.get(), out);
    return out;
}

// What libav said at warning level or worse while the scope lasted (the decoder passes over some
// faults, such as main data it does not have, with no more than a word in the log).
class LogCatcher {
public:
    LogCatcher() {
        said_ = &lines_;
        av_log_set_callback(&LogCatcher::Catch);
    }
    ~LogCatcher() {
        av_log_set_callback(av_log_default_callback);
        said_ = nullptr;
    }
    LogCatcher(const LogCatcher&) = delete;
    LogCatcher& operator=(const LogCatcher&) = delete;
    const std::vector<std::string>& lines() const { return lines_; }

private:
    static void Catch(void*, int level, const char* format, va_list arguments) {
        if (level > AV_LOG_WARNING || !said_)
            return;
        char line[512];
        std::vsnprintf(line, sizeof line, format, arguments);
        said_->push_back(line);
    }
    static inline std::vector<std::string>* said_ = nullptr;
    std::vector<std::string> lines_;
};

struct Decoded {
    std::vector<float> samples;  // interleaved
    int channels = 0;
};

// The frames through a fresh MP3 decoder of libavcodec's ("mp3", fixed point, or "mp3float"), one
// packet a frame, every call checked; the decoder checks CRCs and stops at any fault it finds.
// Throws at the first fault or word of the decoder's.
Decoded DecodeMp3(const Frames& frames, const char* name) {
    const AVCodec* codec = avcodec_find_decoder_by_name(name);
    if (!codec)
        throw std::runtime_error(std::string("libavcodec has no ") + name + " decoder");
    kestrava::av::CodecContextPtr decoder(avcodec_alloc_context3(codec));
    decoder->err_recognition = AV_EF_CRCCHECK | AV_EF_BITSTREAM | AV_EF_BUFFER | AV_EF_EXPLODE;
    Check(avcodec_open2(decoder.get(), codec, nullptr), std::string("opening the ") + name + " decoder");
    kestrava::av::FramePtr frame(av_frame_alloc());
    kestrava::av::PacketPtr packet(av_packet_alloc());
    Decoded out;
    LogCatcher log;
    const auto receive = [&](const std::string& after) {
        for (;;) {
            const int r = avcodec_receive_frame(decoder.get(), frame.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                break;
            Check(r, "decoding " + after);
            out.channels = frame->ch_layout.nb_channels;
            const bool fixed = frame->format == AV_SAMPLE_FMT_S16P;
            if (!fixed && frame->format != AV_SAMPLE_FMT_FLTP)
                throw std::runtime_error("the decoder gave another sample format");
            for (int i = 0; i < frame->nb_samples; ++i)
                for (int c = 0; c < out.channels; ++c) {
                    const uint8_t* plane = frame->extended_data[c];
                    out.samples.push_back(fixed ? reinterpret_cast<const int16_t*>(plane)[i] / 32768.0f
                                                : reinterpret_cast<const float*>(plane)[i]);
                }
            av_frame_unref(frame.get());
        }
        if (!log.lines().empty())
            throw std::runtime_error(std::string("the ") + name + " decoder said at " + after + ": " +
                                     log.lines().front());
    };
    for (size_t k = 0; k < frames.size(); ++k) {
        Check(av_new_packet(packet.get(), int(frames[k].size())), "av_new_packet");
        std::copy(frames[k].begin(), frames[k].end(), packet->data);
        Check(avcodec_send_packet(decoder.get(), packet.get()), "decoding frame " + std::to_string(k));
        av_packet_unref(packet.get());
        receive("frame " + std::to_string(k));
    }
    Check(avcodec_send_packet(decoder.get(), nullptr), std::string("flushing the ") + name + " decoder");
    receive("the end");
    return out;
}

// ---- Splitting and joining.
struct Joined {
    Frames frames;
    int raised = 0;
    size_t mostHeld = 0;  // frames left waiting after the finished ones were taken, at the most
};

// Units through one joiner, each finished frame taken as soon as it is.
Joined Join(const std::vector<Mp3Unit>& units) {
    Joined out;
    Mp3FrameJoiner joiner;
    size_t added = 0;
    for (const Mp3Unit& unit : units) {
        joiner.Add(unit);
        ++added;
        while (joiner.Ready())
            out.frames.push_back(joiner.Take());
        out.mostHeld = std::max(out.mostHeld, added - out.frames.size());
    }
    joiner.Finish();
    while (joiner.Ready())
        out.frames.push_back(joiner.Take());
    out.raised = joiner.RaisedFrames();
    return out;
}

// Every frame of one encoder taken apart by one splitter (each must come apart).
std::vector<Mp3Unit> SplitAll(const Frames& frames) {
    Mp3FrameSplitter splitter;
    std::vector<Mp3Unit> units;
    for (size_t k = 0; k < frames.size(); ++k) {
        std::optional<Mp3Unit> unit = splitter.Split(frames[k].data(), frames[k].size());
        if (!unit)
            throw std::runtime_error("frame " + std::to_string(k) + " of a whole stream did not come apart");
        units.push_back(std::move(*unit));
    }
    return units;
}

// The frames made protected: each taken apart, its header marked as followed by a CRC with room
// made for it, and joined (which computes the CRCs). libavcodec's libmp3lame has no option for it.
Frames Protect(const Frames& frames) {
    std::vector<Mp3Unit> units = SplitAll(frames);
    for (Mp3Unit& unit : units) {
        unit.head[1] &= 0xfe;
        unit.head.insert(unit.head.begin() + 4, 2, 0);
    }
    return Join(units).frames;
}

bool AnyPointsBack(const Frames& frames) {
    return std::any_of(frames.begin(), frames.end(), [](const Bytes& f) { return MainDataBegin(f) > 0; });
}

std::string Message(const std::function<void()>& act) {
    try {
        act();
    } catch (const EncoderError& e) {
        return e.what();
    }
    return "(no error)";
}

// One encoder's frames split by one splitter and joined by one joiner decode to exactly the
// samples of the frames themselves; nothing is raised (as early as allowed never ends later than
// the encoder placed its data), and the joiner holds only the frames later main data can reach.
TEST(EncoderMp3FrameJoiner, OneEncodersFramesJoinedDecodeToTheSameSamples) {
    const struct {
        const char* name;
        Format format;
        int frames;
        bool crc;
    } cases[] = {
        {"MPEG-1 44.1 kHz stereo 128 kb/s", {44100, 2, 128}, 80, false},
        {"MPEG-1 48 kHz mono 64 kb/s", {48000, 1, 64}, 80, false},
        {"MPEG-2 22.05 kHz stereo 64 kb/s", {22050, 2, 64}, 120, false},
        {"MPEG-2.5 11.025 kHz mono 24 kb/s", {11025, 1, 24}, 60, false},
        {"MPEG-1 44.1 kHz stereo 128 kb/s with a CRC", {44100, 2, 128}, 80, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int16_t> music =
            PackagedMusicSamples(c.format.rate, c.format.channels, size_t(c.frames) * c.format.FrameSamples());
        Frames input = EncodeMp3(music, c.format, 0, c.frames);
        if (c.crc) {
            const Frames plain = input;
            input = Protect(plain);
            ASSERT_TRUE(Protected(input[0].data()));
            // Protect's frames are a joiner's: here the decoder checks their CRCs.
            ASSERT_EQ(DecodeMp3(input, "mp3").samples, DecodeMp3(plain, "mp3").samples);
        }
        ASSERT_TRUE(AnyPointsBack(input)) << "the encoder used no reservoir: the case proves nothing";
        Mp3Header unpadded = *ParseMp3Header(input[0].data(), input[0].size());
        unpadded.padding = false;

        const Joined joined = Join(SplitAll(input));
        ASSERT_EQ(joined.frames.size(), input.size());
        EXPECT_EQ(joined.raised, 0);
        for (const char* decoder : {"mp3", "mp3float"}) {
            SCOPED_TRACE(decoder);
            const Decoded got = DecodeMp3(joined.frames, decoder);
            EXPECT_EQ(got.channels, c.format.channels);
            EXPECT_EQ(got.samples.size(), input.size() * size_t(c.format.FrameSamples() * c.format.channels));
            EXPECT_TRUE(got.samples == DecodeMp3(input, decoder).samples)
                << "the joined frames decode to other samples";
        }
        // A frame waits only while later main data may still begin in its slot: the frames whose
        // slots the reservoir spans, and the last one.
        const int spanned = (unpadded.MaxBack() + unpadded.SlotBytes() - 1) / unpadded.SlotBytes();
        EXPECT_LE(joined.mostHeld, size_t(spanned + 1));
        if (c.crc) {
            // A joiner's stream taken apart and joined again is the same stream, CRCs included...
            EXPECT_TRUE(joined.frames == input);
            // ...and the decoder does check them.
            Frames damaged = joined.frames;
            damaged[5][5] ^= 1;
            EXPECT_THROW(DecodeMp3(damaged, "mp3"), std::runtime_error);
        }
    }
}

// Two encoders joined at a seam, as the parallel encoder joins its chunks: encoder A encodes the
// frames before the seam and the two after it (which it looks ahead into), encoder B starts 12
// frames before the seam (its lead-in, dropped) and runs to the end. A's frames before the seam
// and B's from it decode without a fault to the right length: before the seam exactly as A's own
// stream, and from the frame after the seam frame on exactly as B's own (the decoder's memory, a
// granule's overlap and the synthesis filter's 512 samples, reaches less than a frame back).
//
// The float decoder: the fixed-point one carries its rounding error on from sample to sample
// without end, so that after any seam it stays a step of 1 away from B's own decode.
//
// At 96 kb/s the music's seams are of both kinds: where A's frames leave the seam frame less room
// than B's lead-in left it (so that a frame from the seam on is raised: B's frames run behind B's
// own layout until the room fills up or a frame needs it), and where they leave at least as much.
TEST(EncoderMp3FrameJoiner, TwoEncodersJoinedAtASeamDecodeAsEachOfThem) {
    const Format format{44100, 2, 96};
    constexpr int kLeadIn = 12, kFrames = 130;
    const size_t n = size_t(format.FrameSamples()), channels = size_t(format.channels);
    const std::vector<int16_t> music = PackagedMusicSamples(format.rate, format.channels, size_t(kFrames) * n);
    int seamsRaised = 0, seamsNot = 0;
    for (const int seam : {20, 30, 40, 50, 60, 70, 90, 110, 123}) {
        SCOPED_TRACE("seam before frame " + std::to_string(seam));
        const Frames a = EncodeMp3(music, format, 0, seam + 2);
        const Frames b = EncodeMp3(music, format, seam - kLeadIn, kFrames - (seam - kLeadIn));
        std::vector<Mp3Unit> units = SplitAll(a);
        units.resize(size_t(seam));
        std::vector<Mp3Unit> fromB = SplitAll(b);
        units.insert(units.end(), std::make_move_iterator(fromB.begin() + kLeadIn),
                     std::make_move_iterator(fromB.end()));
        const Joined joined = Join(units);
        ASSERT_EQ(joined.frames.size(), units.size());
        ASSERT_TRUE(Mp3JoinsAlways(*ParseMp3Header(a[0].data(), a[0].size())));

        const Decoded got = DecodeMp3(joined.frames, "mp3float");
        ASSERT_EQ(got.samples.size(), units.size() * n * channels);
        const Decoded ownA = DecodeMp3(a, "mp3float"), ownB = DecodeMp3(b, "mp3float");
        const auto seamAt = long(size_t(seam) * n * channels), frame = long(n * channels);
        EXPECT_TRUE(std::equal(got.samples.begin(), got.samples.begin() + seamAt, ownA.samples.begin()))
            << "before the seam the joined stream is not A's";
        EXPECT_TRUE(std::equal(got.samples.begin() + seamAt + frame, got.samples.end(),
                               ownB.samples.begin() + kLeadIn * frame + frame, ownB.samples.end()))
            << "after the seam frame the joined stream is not B's";

        // Only frames from the seam on are raised, each to the lowest bit rate its main data fits
        // at, and the joiner counts them.
        int raised = 0;
        for (size_t k = 0; k < units.size(); ++k) {
            const Bytes& f = joined.frames[k];
            if (BitrateIndex(f) == BitrateIndex(a[0]))
                continue;
            ++raised;
            EXPECT_GE(k, size_t(seam));
            Mp3Header lower = *ParseMp3Header(f.data(), f.size());
            --lower.bitrateIndex;
            EXPECT_GT(MainDataBytes(f), MainDataBegin(f) + lower.SlotBytes()) << "frame " << k << " was raised too far";
        }
        EXPECT_EQ(raised, joined.raised);
        ++(joined.raised > 0 ? seamsRaised : seamsNot);
    }
    EXPECT_GT(seamsRaised, 0) << "no seam where A left less room than B had";
    EXPECT_GT(seamsNot, 0) << "no seam where A left as much room as B had";
}

// Frames that cannot be taken apart are refused with the reason; a fresh splitter's frame whose
// main data begins in bytes it never saw gives nothing (it can only be dropped), and the frames
// after it come apart once they point only into what it saw.
TEST(EncoderMp3FrameJoiner, FramesThatCannotBeTakenApartAreRefusedWithTheReason) {
    const Format format{44100, 2, 128};
    const Frames frames = EncodeMp3(PackagedMusicSamples(format.rate, format.channels, 40 * 1152), format, 0, 40);
    const Bytes frame = frames[20];
    const std::string words = "this is no MP3 frame, only words of a text file";
    const struct {
        const char* name;
        std::function<Bytes()> make;
        std::string says;
    } cases[] = {
        {"not a frame", [&] { return Bytes(words.begin(), words.end()); },
         "does not begin with an MPEG audio frame header"},
        {"shorter than a header", [&] { return Bytes(frame.begin(), frame.begin() + 3); },
         "shorter than a frame header (3 bytes)"},
        {"cut short", [&] { return Bytes(frame.begin(), frame.end() - 10); },
         "cut short: " + std::to_string(frame.size() - 10) + " of the " + std::to_string(frame.size())},
        {"a frame and more",
         [&] {
             Bytes b = frame;
             b.insert(b.end(), frames[21].begin(), frames[21].begin() + 4);
             return b;
         },
         "holds " + std::to_string(frame.size() + 4) + " bytes where its header gives " + std::to_string(frame.size())},
        {"Layer I", [&] { Bytes b = frame; b[1] |= 0x06; return b; }, "a Layer I frame, not Layer III"},
        {"Layer II", [&] { Bytes b = frame; b[1] = uint8_t((b[1] & ~0x06) | 0x04); return b; },
         "a Layer II frame, not Layer III"},
        {"free format", [&] { Bytes b = frame; b[2] &= 0x0f; return b; }, "free-format frame"},
        {"bit rate index 15", [&] { Bytes b = frame; b[2] |= 0xf0; return b; }, "invalid bit rate index 15"},
        {"reserved sample rate", [&] { Bytes b = frame; b[2] |= 0x0c; return b; }, "reserved sample rate"},
        {"reserved version", [&] { Bytes b = frame; b[1] = uint8_t((b[1] & ~0x18) | 0x08); return b; },
         "reserved MPEG version"},
        {"main data past its slot", [&] { Bytes b = frame; SetAllPart23Lengths(b.data(), 4095); return b; },
         "runs past its slot"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bad = c.make();
        Mp3FrameSplitter splitter;
        const std::string message = Message([&] { splitter.Split(bad.data(), bad.size()); });
        EXPECT_NE(message.find("cannot take an MP3 frame apart: "), std::string::npos) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }

    // Stereo MPEG-1 without a CRC: 4 bytes of header and 32 of side info before the slot.
    ASSERT_GT(MainDataBegin(frame), 0);
    Mp3FrameSplitter fresh;
    int seen = 0, taken = 0;
    for (size_t k = 20; k < frames.size(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        const std::optional<Mp3Unit> unit = fresh.Split(frames[k].data(), frames[k].size());
        EXPECT_EQ(unit.has_value(), MainDataBegin(frames[k]) <= seen);
        taken += unit.has_value();
        seen += int(frames[k].size()) - 36;
    }
    EXPECT_GT(taken, 10);
}

// Frames that cannot be joined into one stream are refused with the reason.
TEST(EncoderMp3FrameJoiner, FramesThatCannotBeJoinedAreRefusedWithTheReason) {
    const auto unitsOf = [](const Format& f) {
        const int frames = 4;
        const std::vector<int16_t> music = PackagedMusicSamples(f.rate, f.channels, size_t(frames) * f.FrameSamples());
        return SplitAll(EncodeMp3(music, f, 0, frames));
    };
    const std::vector<Mp3Unit> stereo44 = unitsOf({44100, 2, 128}), stereo48 = unitsOf({48000, 2, 128}),
                               mono44 = unitsOf({44100, 1, 128}), stereo22 = unitsOf({22050, 2, 64});
    Mp3Unit tooLong = stereo44[1];
    SetAllPart23Lengths(tooLong.head.data(), 4095);
    tooLong.mainData.resize(4 * 4095 / 8 + 1);  // more than the slot at 320 kb/s and the reservoir
    Mp3Unit shortHead = stereo44[1];
    shortHead.head.pop_back();
    Mp3Unit wrongLength = stereo44[1];
    wrongLength.mainData.push_back(0);
    const struct {
        const char* name;
        std::vector<Mp3Unit> units;
        const char* says;
    } cases[] = {
        {"the sample rate changes", {stereo44[0], stereo48[1]}, "changes its sample rate from 44100 to 48000 Hz"},
        {"the channels change", {stereo44[0], mono44[1]}, "changes from 2 to 1 channel(s)"},
        {"the version changes", {stereo44[0], stereo22[1]}, "changes from MPEG-1 to MPEG-2"},
        {"main data that fits at no bit rate", {tooLong}, "fits at no bit rate"},
        {"a head cut short", {shortHead}, "head holds 35 bytes where its header gives 36"},
        {"main data of another length than its side info's", {wrongLength}, "main data holds"},
        {"no header", {Mp3Unit{Bytes(36, 0), {}}}, "does not begin with an MPEG audio frame header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mp3FrameJoiner joiner;
        const std::string message = Message([&] {
            for (const Mp3Unit& unit : c.units)
                joiner.Add(unit);
        });
        EXPECT_NE(message.find("cannot join MP3 frames: "), std::string::npos) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
    Mp3FrameJoiner ended;
    ended.Add(stereo44[0]);
    ended.Finish();
    EXPECT_NE(Message([&] { ended.Add(stereo44[1]); }).find("after the end of the stream"), std::string::npos);
    Mp3FrameJoiner waiting;
    waiting.Add(stereo44[0]);
    ASSERT_FALSE(waiting.Ready());
    EXPECT_NE(Message([&] { waiting.Take(); }).find("no frame is finished"), std::string::npos);
}

// Whether one raised frame can always make up for a seam: the highest bit rate's slot is at least
// the reservoir's reach larger.
TEST(EncoderMp3FrameJoiner, JoinsAlwaysWhereTheHighestBitRateGivesTheReservoirsReach) {
    const struct {
        int version;
        int rate;
        int index;
        int kbps;
        bool always;
    } cases[] = {
        {1, 44100, 9, 128, true},  {1, 44100, 10, 160, true}, {1, 44100, 11, 192, false},
        {1, 48000, 9, 128, true},  {1, 48000, 10, 160, false}, {1, 32000, 11, 192, true},
        {2, 22050, 8, 64, true},   {2, 22050, 10, 96, false},
    };
    for (const auto& c : cases) {
        for (const bool padding : {false, true}) {
            const Mp3Header h{c.version, c.index, c.rate, padding, false, 2};
            SCOPED_TRACE(std::to_string(c.rate) + " Hz " + std::to_string(c.kbps) + " kb/s" +
                         (padding ? " padded" : ""));
            ASSERT_EQ(h.BitRate(), c.kbps * 1000);
            EXPECT_EQ(Mp3JoinsAlways(h), c.always);
        }
        // The header a constant-rate stream's frames carry, found from its rates alone.
        const std::optional<Mp3Header> of = kestrava::encoder::Mp3HeaderOf(c.rate, 2, c.kbps * 1000);
        ASSERT_TRUE(of);
        EXPECT_EQ(of->version, c.version);
        EXPECT_EQ(of->bitrateIndex, c.index);
    }
    // Rates no Layer III header names: nothing.
    EXPECT_FALSE(kestrava::encoder::Mp3HeaderOf(44100, 2, 100000));  // no such bit rate
    EXPECT_FALSE(kestrava::encoder::Mp3HeaderOf(22050, 2, 192000));  // beyond MPEG-2's table
    EXPECT_FALSE(kestrava::encoder::Mp3HeaderOf(44000, 2, 128000));  // no such sample rate
    const std::optional<Mp3Header> low = kestrava::encoder::Mp3HeaderOf(8000, 1, 16000);
    ASSERT_TRUE(low);
    EXPECT_EQ(low->version, 25);
}

}  // namespace
