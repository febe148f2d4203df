/*
 * Extends a buffer of mixer output on demand and turns such a buffer into a WAV file, in memory or
 * on disk. renderSoundTo renders only the samples still lacking, so one mixer and one buffer must
 * stay paired across calls. writeSoundWav gets its bytes from soundWavBytes and renames the
 * finished file last, so a failed write leaves whatever stood at path.
 */
#include "wav.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

void put16(std::string& out, unsigned value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put32(std::string& out, std::uint32_t value)
{
    // Low half first, since WAV numbers are little-endian: 44100 (0xAC44) goes out as 44 AC 00 00.
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

} // namespace

void renderSoundTo(SoundMixer& mixer, std::vector<std::int16_t>& samples, std::uint64_t count)
{
    if (samples.size() >= count)
        return;
    const size_t from = samples.size();
    samples.resize(static_cast<size_t>(count));
    mixer.render(samples.data() + from, static_cast<int>(count - from));
}

std::string soundWavBytes(const std::vector<std::int16_t>& samples)
{
    // Past 4 GB the sizes no longer fit; no run is that long (15 minutes at
    // most: 79 MB).
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string out;
    out.reserve(44 + samples.size() * 2);
    out += "RIFF";
    // The RIFF size leaves out its own 8-byte start, so 44 header bytes count as 36: 100 samples
    // give 236.
    put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // one channel
    put32(out, SOUND_RATE);
    put32(out, SOUND_RATE * 2); // bytes a second
    put16(out, 2);              // bytes a sample
    put16(out, 16);             // bits a sample
    out += "data";
    put32(out, dataBytes);
    for (std::int16_t s : samples)
        put16(out, static_cast<std::uint16_t>(s));
    return out;
}

bool writeSoundWav(const std::string& path, const std::vector<std::int16_t>& samples, std::string* why)
{
    const std::string bytes = soundWavBytes(samples);
    const std::string part = path + ".part";
    std::FILE* file = std::fopen(part.c_str(), "wb");
    if (!file) {
        if (why)
            *why = "cannot write " + part + ": " + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = std::fflush(file) == 0 && ok;
    ok = fsync(fileno(file)) == 0 && ok;
    // Saved here because fclose may change errno before the message is made.
    const int error = errno;
    ok = std::fclose(file) == 0 && ok;
    if (!ok || std::rename(part.c_str(), path.c_str()) != 0) {
        if (why)
            *why = "cannot write " + path + ": " + std::strerror(ok ? errno : error);
        std::remove(part.c_str());
        return false;
    }
    return true;
}
