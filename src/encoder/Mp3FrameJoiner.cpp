/*
 * Takes Layer III frames apart and lays them out again as one stream. Mp3FrameSplitter reads one
 * encoder's frames, keeping a rolling copy of its recent slot bytes so that each frame's main data
 * can be gathered from earlier slots. Mp3FrameJoiner then gives each unit a new slot of the size
 * its header's bit rate gives, places its main data as early as the reservoir allows, and rewrites
 * main_data_begin, the bit rate index and the CRC in the head. Joined frames are held in a queue
 * until no later main data can reach their slots; Take then gives them out in order, and Finish
 * releases the rest.
 */
#include "encoder/Mp3FrameJoiner.h"

#include "encoder/AvSupport.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kestrava::encoder {
namespace {

constexpr int kHeaderBytes = 4;
constexpr int kCrcBytes = 2;
// The most any version's main_data_begin can reach back (9 bits).
constexpr size_t kMostBack = 511;
// The last valid index in both bit rate tables: 320 kb/s for MPEG-1, 160 kb/s for MPEG-2 and 2.5.
constexpr int kHighestBitrateIndex = 14;

// Layer III bit rates in kb/s by index (0 is free format, 15 is invalid).
constexpr int kMpeg1Kbps[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr int kMpeg2Kbps[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};

// Sample rates by index (3 is reserved).
constexpr int kMpeg1Rates[3] = {44100, 48000, 32000};
constexpr int kMpeg2Rates[3] = {22050, 24000, 16000};
constexpr int kMpeg25Rates[3] = {11025, 12000, 8000};

// `count` bits (at most 32) from bit `at` of p, most significant first.
uint32_t ReadBits(const uint8_t* p, size_t at, int count) {
    // Bit `at` counts from the first byte's top bit: at 9 is byte 1, shifted right by 6. Callers
    // must keep count at most 32 and every bit read within p.
    uint32_t value = 0;
    for (int i = 0; i < count; ++i, ++at)
        value = value << 1 | ((p[at / 8] >> (7 - at % 8)) & 1u);
    return value;
}

// What the splitter and the joiner need of the side info.
struct SideInfo {
    int mainDataBegin = 0;     // bytes before the slot
    int64_t mainDataBits = 0;  // part2_3_length summed over granules and channels
};

// MPEG-1: main_data_begin (9 bits), private bits (5 mono, 3 stereo), scfsi (4 per channel), then
// 2 granules of 59 bits per channel. MPEG-2 and 2.5: main_data_begin (8), private bits (1 mono,
// 2 stereo), then 1 granule of 63 bits per channel. Each granule-channel begins with its
// part2_3_length (12 bits).
SideInfo ReadSideInfo(const Mp3Header& h, const uint8_t* side) {
    SideInfo info;
    const bool mpeg1 = h.version == 1;
    const bool mono = h.channels == 1;
    info.mainDataBegin = int(ReadBits(side, 0, mpeg1 ? 9 : 8));
    // The bit offset of the first part2_3_length: 9 + 3 + 4 * 2 = 20 for MPEG-1 stereo, 8 + 1 = 9
    // for MPEG-2 mono.
    const size_t first = mpeg1 ? 9 + (mono ? 5 : 3) + 4 * size_t(h.channels) : 8 + (mono ? 1 : 2);
    const int granules = mpeg1 ? 2 : 1;
    const size_t step = mpeg1 ? 59 : 63;
    // Granule-channel g's part2_3_length sits step * g bits after the first; MPEG-1 stereo reads 4
    // of them, MPEG-2 mono only 1.
    for (int g = 0; g < granules * h.channels; ++g)
        info.mainDataBits += ReadBits(side, first + step * size_t(g), 12);
    return info;
}

void WriteMainDataBegin(const Mp3Header& h, uint8_t* side, int value) {
    if (h.version == 1) {
        // MPEG-1's 9-bit field: its top 8 bits fill side[0] and its lowest bit is the top bit of
        // side[1], whose other 7 bits are kept.
        side[0] = uint8_t(value >> 1);
        side[1] = uint8_t((side[1] & 0x7f) | (value & 1) << 7);
    } else {
        // MPEG-2 and 2.5 have an 8-bit field that fills side[0] whole.
        side[0] = uint8_t(value);
    }
}

// CRC-16 (polynomial 0x8005, initial value 0xFFFF, most significant bit first) over the header's
// last two bytes and the side info, written after the header.
void WriteCrc(const Mp3Header& h, uint8_t* head) {
    // Only called for frames with h.crc set, whose head holds the two CRC bytes at head[4] and
    // head[5].
    uint16_t crc = 0xffff;
    const auto feed = [&crc](uint8_t byte) {
        crc ^= uint16_t(byte << 8);
        for (int i = 0; i < 8; ++i)
            crc = uint16_t(crc & 0x8000 ? (crc << 1) ^ 0x8005 : crc << 1);
    };
    feed(head[2]);
    feed(head[3]);
    const uint8_t* side = head + kHeaderBytes + kCrcBytes;
    for (int i = 0; i < h.SideInfoBytes(); ++i)
        feed(side[i]);
    // Stored most significant byte first.
    head[4] = uint8_t(crc >> 8);
    head[5] = uint8_t(crc & 0xff);
}

std::string VersionName(int version) {
    // The stored version 25 prints as MPEG-2.5; 1 and 2 print as MPEG-1 and MPEG-2.
    return version == 25 ? "MPEG-2.5" : "MPEG-" + std::to_string(version);
}

}  // namespace

int Mp3Header::BitRate() const {
    // MPEG-2 and 2.5 share one table; bitrateIndex must lie in 1..14, as ParseMp3Header ensures.
    return (version == 1 ? kMpeg1Kbps : kMpeg2Kbps)[bitrateIndex] * 1000;
}

// At MPEG-1, 128 kb/s and 44100 Hz: 144 * 128000 / 44100 truncates to 417 bytes, or 418 with
// padding.
int Mp3Header::FrameBytes() const {
    // 1152 samples (MPEG-1) or 576 (MPEG-2, 2.5) a frame, in bytes at the bit rate.
    return (version == 1 ? 144 : 72) * BitRate() / sampleRate + (padding ? 1 : 0);
}

int Mp3Header::SideInfoBytes() const {
    if (version == 1)
        return channels == 1 ? 17 : 32;
    return channels == 1 ? 9 : 17;
}

int Mp3Header::HeadBytes() const {
    // For MPEG-1 stereo without CRC, 4 + 32 = 36 bytes; the slot is what is left of FrameBytes.
    return kHeaderBytes + (crc ? kCrcBytes : 0) + SideInfoBytes();
}

int Mp3Header::SlotBytes() const {
    return FrameBytes() - HeadBytes();
}

// The largest value of main_data_begin's 9 bits (MPEG-1) or 8 bits (MPEG-2, 2.5).
int Mp3Header::MaxBack() const {
    return version == 1 ? 511 : 255;
}

std::optional<Mp3Header> ParseMp3Header(const uint8_t* p, size_t size, std::string* fault) {
    // Fills *fault only where the caller asked for the reason.
    const auto refuse = [fault](const std::string& why) -> std::optional<Mp3Header> {
        if (fault)
            *fault = why;
        return std::nullopt;
    };
    if (size < size_t(kHeaderBytes))
        return refuse("it is shorter than a frame header (" + std::to_string(size) + " bytes)");
    // The 11 sync bits: all of p[0] and the top three bits of p[1].
    if (p[0] != 0xff || (p[1] & 0xe0) != 0xe0)
        return refuse("it does not begin with an MPEG audio frame header");
    Mp3Header h;
    // The two version bits: 0 is MPEG-2.5, 2 MPEG-2, 3 MPEG-1; 1 is reserved.
    switch ((p[1] >> 3) & 3) {
    case 0: h.version = 25; break;
    case 2: h.version = 2; break;
    case 3: h.version = 1; break;
    default: return refuse("its header gives a reserved MPEG version");
    }
    // The layer bits: 1 stands for Layer III, the only layer this code lays out.
    switch ((p[1] >> 1) & 3) {
    case 1: break;
    case 2: return refuse("it is a Layer II frame, not Layer III");
    case 3: return refuse("it is a Layer I frame, not Layer III");
    default: return refuse("its header gives a reserved layer");
    }
    // The protection bit is inverted: 0 means a CRC follows the header.
    h.crc = (p[1] & 1) == 0;
    h.bitrateIndex = p[2] >> 4;
    if (h.bitrateIndex == 0)
        return refuse("it is a free-format frame (no bit rate in its header), whose length is not known");
    if (h.bitrateIndex == 15)
        return refuse("its header gives the invalid bit rate index 15");
    const int rateIndex = (p[2] >> 2) & 3;
    if (rateIndex == 3)
        return refuse("its header gives a reserved sample rate");
    h.sampleRate = (h.version == 1 ? kMpeg1Rates : h.version == 2 ? kMpeg2Rates : kMpeg25Rates)[rateIndex];
    h.padding = (p[2] >> 1) & 1;
    // Channel mode 3 is single channel; every other mode counts as two channels.
    h.channels = (p[3] >> 6) == 3 ? 1 : 2;
    return h;
}

// The sample rate tables share no value, so at most one version matches; its bit rate table is
// then searched, and a rate not in it gives nullopt without trying other versions.
std::optional<Mp3Header> Mp3HeaderOf(int sampleRate, int channels, int64_t bitRate) {
    const struct {
        int version;
        const int* rates;
    } versions[] = {{1, kMpeg1Rates}, {2, kMpeg2Rates}, {25, kMpeg25Rates}};
    for (const auto& v : versions)
        for (int r = 0; r < 3; ++r) {
            if (v.rates[r] != sampleRate)
                continue;
            const int* kbps = v.version == 1 ? kMpeg1Kbps : kMpeg2Kbps;
            // Starts at 1 so that free format is never chosen. For example, 48000 Hz and 192000
            // b/s give MPEG-1, index 11.
            for (int index = 1; index <= kHighestBitrateIndex; ++index)
                if (int64_t(kbps[index]) * 1000 == bitRate)
                    return Mp3Header{v.version, index, sampleRate, false, false, channels};
            return std::nullopt;
        }
    return std::nullopt;
}

// MPEG-1 stereo at 44.1 kHz, 128 kb/s: slot 417 - 36 = 381; at index 14, 1044 - 36 = 1008; 627 >=
// 511, so true. At 192 kb/s: 1008 - 590 = 418 < 511, so false.
bool Mp3JoinsAlways(const Mp3Header& h) {
    Mp3Header highest = h;
    highest.bitrateIndex = kHighestBitrateIndex;
    return highest.SlotBytes() - h.SlotBytes() >= h.MaxBack();
}

// ---- Mp3FrameSplitter

std::optional<Mp3Unit> Mp3FrameSplitter::Split(const uint8_t* frame, size_t size) {
    // Each check below throws rather than returning nullopt; nullopt is kept for frames whose main
    // data lies before what this splitter saw.
    const std::string what = "cannot take an MP3 frame apart: ";
    std::string fault;
    const std::optional<Mp3Header> h = ParseMp3Header(frame, size, &fault);
    if (!h)
        throw EncoderError(what + fault);
    // The size must equal the header's frame length exactly, since the slot is cut at HeadBytes
    // and runs to FrameBytes.
    const size_t frameBytes = size_t(h->FrameBytes());
    if (size < frameBytes)
        throw EncoderError(what + "it is cut short: " + std::to_string(size) + " of the " +
                           std::to_string(frameBytes) + " bytes its header gives");
    if (size > frameBytes)
        throw EncoderError(what + "it holds " + std::to_string(size) + " bytes where its header gives " +
                           std::to_string(frameBytes));
    const SideInfo side = ReadSideInfo(*h, frame + h->HeadBytes() - h->SideInfoBytes());
    // Bits rounded up to whole bytes: 1001 bits give 126 bytes.
    const size_t length = size_t((side.mainDataBits + 7) / 8);
    const size_t back = size_t(side.mainDataBegin);
    const uint8_t* slot = frame + h->HeadBytes();
    const size_t slotBytes = size_t(h->SlotBytes());
    // The main data may span the back bytes and the frame's own slot, no further.
    if (length > back + slotBytes)
        throw EncoderError(what + "its main data (" + std::to_string(length) + " bytes, beginning " +
                           std::to_string(back) + " bytes before its slot) runs past its slot of " +
                           std::to_string(slotBytes) + " bytes");

    std::optional<Mp3Unit> unit;
    // Because recent_ holds min(seen_, 511) bytes and back is at most 511, back <= seen_ means all
    // back bytes are still in recent_.
    if (int64_t(back) <= seen_) {
        unit.emplace();
        unit->head.assign(frame, slot);
        unit->mainData.reserve(length);
        // For example back 100, length 60: all 60 bytes come from earlier slots and none from this
        // one.
        const size_t before = std::min(length, back);  // the part in earlier frames' slots
        const uint8_t* from = recent_.data() + recent_.size() - back;
        unit->mainData.insert(unit->mainData.end(), from, from + before);
        unit->mainData.insert(unit->mainData.end(), slot, slot + (length - before));
    }
    // Every frame's slot is kept, even one that gave no unit, since later frames may reach back
    // into it.
    recent_.insert(recent_.end(), slot, slot + slotBytes);
    // Only the last kMostBack bytes are kept, all that any main_data_begin can reach.
    if (recent_.size() > kMostBack)
        recent_.erase(recent_.begin(), recent_.end() - kMostBack);
    seen_ += int64_t(slotBytes);
    return unit;
}

// ---- Mp3FrameJoiner

int64_t Mp3FrameJoiner::NextDataStart() const {
    // With slotEnd_ 1000 and MPEG-1, the earliest is 489; if the last main data ended at 600, the
    // next begins at 600. The first frame begins at 0.
    return first_ ? std::max(dataEnd_, slotEnd_ - first_->MaxBack()) : 0;
}

void Mp3FrameJoiner::Add(Mp3Unit unit) {
    const std::string what = "cannot join MP3 frames: ";
    if (finished_)
        throw EncoderError(what + "a frame came after the end of the stream");
    std::string fault;
    std::optional<Mp3Header> h = ParseMp3Header(unit.head.data(), unit.head.size(), &fault);
    if (!h)
        throw EncoderError(what + "a frame's head is no Layer III header: " + fault);
    if (unit.head.size() != size_t(h->HeadBytes()))
        throw EncoderError(what + "a frame's head holds " + std::to_string(unit.head.size()) +
                           " bytes where its header gives " + std::to_string(h->HeadBytes()) +
                           " (header, CRC and side info)");
    // The first frame fixes version, sample rate and channels; later frames may differ only in bit
    // rate, padding and CRC.
    if (!first_) {
        first_ = h;
    } else if (h->version != first_->version) {
        throw EncoderError(what + "the stream changes from " + VersionName(first_->version) + " to " +
                           VersionName(h->version));
    } else if (h->sampleRate != first_->sampleRate) {
        throw EncoderError(what + "the stream changes its sample rate from " + std::to_string(first_->sampleRate) +
                           " to " + std::to_string(h->sampleRate) + " Hz");
    } else if (h->channels != first_->channels) {
        throw EncoderError(what + "the stream changes from " + std::to_string(first_->channels) + " to " +
                           std::to_string(h->channels) + " channel(s)");
    }
    uint8_t* side = unit.head.data() + h->HeadBytes() - h->SideInfoBytes();
    const SideInfo info = ReadSideInfo(*h, side);
    const size_t length = unit.mainData.size();
    // The unit's main data must match its side info, since that length is what gets copied into
    // the slots.
    if (size_t((info.mainDataBits + 7) / 8) != length)
        throw EncoderError(what + "a frame's main data holds " + std::to_string(length) +
                           " bytes where its side info gives " + std::to_string((info.mainDataBits + 7) / 8));

    const int64_t start = NextDataStart();
    // Example: start 600, length 700, slotEnd_ 1000 gives need 300 bytes of the new frame's slot.
    const int64_t need = start + int64_t(length) - slotEnd_;  // the bytes of its own slot it takes
    if (need > h->SlotBytes()) {
        Mp3Header raised = *h;
        // Steps the index up one at a time, so the lowest index that fits is taken; the padding
        // bit stays as it was.
        while (raised.SlotBytes() < need && raised.bitrateIndex < kHighestBitrateIndex)
            ++raised.bitrateIndex;
        if (raised.SlotBytes() < need)
            throw EncoderError(what + "a frame's main data (" + std::to_string(length) +
                               " bytes) fits at no bit rate: it needs " + std::to_string(need) +
                               " bytes of its own slot, and the highest bit rate gives " +
                               std::to_string(raised.SlotBytes()));
        h = raised;
        // The bit rate index is the top four bits of the third header byte; the low four bits are
        // kept.
        unit.head[2] = uint8_t((unit.head[2] & 0x0f) | raised.bitrateIndex << 4);
        ++raised_;
    }
    // slotEnd_ - start never exceeds MaxBack, since NextDataStart is at least slotEnd_ - MaxBack,
    // so the value fits the field.
    WriteMainDataBegin(*h, side, int(slotEnd_ - start));
    if (h->crc)
        WriteCrc(*h, unit.head.data());

    // The new frame's slot is zero-filled; bytes not covered by main data stay zero as ancillary
    // data.
    held_.push_back(Held{std::move(unit.head), std::vector<uint8_t>(size_t(h->SlotBytes()), 0), slotEnd_});
    // The main data goes from `start` on, through the slots of the frames still held (a frame is
    // given out only once no main data can reach into its slot any more).
    int64_t at = start;
    size_t done = 0;
    // The new frame is already in held_, so the copy can run into its own slot. Taken frames end
    // at or before NextDataStart, so start never lies before the oldest held slot.
    for (Held& frame : held_) {
        const int64_t end = frame.slotStart + int64_t(frame.slot.size());
        if (done == length)
            break;
        if (end <= at)
            continue;
        const size_t n = std::min(size_t(end - at), length - done);
        // Copies into the part of this frame's slot from at on, at most up to the slot's end.
        std::memcpy(frame.slot.data() + (at - frame.slotStart), unit.mainData.data() + done, n);
        at += int64_t(n);
        done += n;
    }
    // Both ends advance only here, so NextDataStart never moves back and a finished frame stays
    // finished.
    dataEnd_ = start + int64_t(length);
    slotEnd_ += h->SlotBytes();
}

bool Mp3FrameJoiner::Ready() const {
    if (held_.empty())
        return false;
    const Held& oldest = held_.front();
    // The oldest frame is finished once its slot ends at or before the earliest place the next
    // main data may begin, or after Finish.
    return finished_ || oldest.slotStart + int64_t(oldest.slot.size()) <= NextDataStart();
}

std::vector<uint8_t> Mp3FrameJoiner::Take() {
    if (!Ready())
        throw EncoderError("cannot join MP3 frames: no frame is finished yet");
    Held& oldest = held_.front();
    // The whole frame is the head with its slot appended.
    std::vector<uint8_t> frame = std::move(oldest.head);
    frame.insert(frame.end(), oldest.slot.begin(), oldest.slot.end());
    held_.pop_front();
    return frame;
}

void Mp3FrameJoiner::Finish() {
    // Only marks the end: later Add calls throw, and Ready then treats every held frame as
    // finished.
    finished_ = true;
}

}  // namespace kestrava::encoder
