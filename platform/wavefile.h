#pragma once

#include <QByteArrayView>

#include <optional>

// The PCM of a RIFF wave file as the sound server takes it: 8-bit unsigned or 16-bit signed
// little-endian samples, one or two channels. Anything else is silence, as it was when
// libcanberra read the files.
struct WaveSound
{
    enum class Samples { U8, S16LE };

    Samples samples = Samples::S16LE;
    int channels = 0;
    int rate = 0;
    // Where the samples lie in the file: whole frames only, cut to what the file holds.
    qsizetype dataOffset = 0;
    qsizetype dataLength = 0;

    int frameBytes() const { return channels * (samples == Samples::U8 ? 1 : 2); }
};

// Reads the header of a whole wave file; no value when it is not one we play.
std::optional<WaveSound> readWave(QByteArrayView file);
