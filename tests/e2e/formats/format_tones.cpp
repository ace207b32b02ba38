/*
 * Builds the table of tone writers that the format tests walk through, one row per format with its
 * name, extension, sample rate and writer. `Encode` fixes a codec and bit depth at compile time
 * for the fixtures' encoder. `FfmpegTool` writes a temporary 16-bit WAV and converts it with the
 * `ffmpeg` command line. FLAC and MP3 go through the fixtures' own writers. The table is a
 * function-local static, built on the first call and returned by reference after that.
 */
#include "format_tones.h"

#include <QProcess>
#include <filesystem>

namespace format_tests {
namespace {

using quorvel::fixtures::Codec;
using quorvel::fixtures::ToneSpec;

// The template arguments override the caller's tone, so `Encode<Codec::kAlac, 24>` always writes
// 24 bits, whatever `tone.bits` held.
template <Codec codec, int bits>
bool Encode(const std::string& path, const ToneSpec& tone) {
    quorvel::fixtures::EncodeSpec encoding;
    encoding.tone = tone;
    encoding.tone.bits = bits;
    encoding.codec = codec;
    return quorvel::fixtures::EncodeTone(path, encoding);
}

// The formats the fixtures' encoder does not make: the tone as a 16-bit WAV through the
// `ffmpeg` command line with `codec`.
bool FfmpegTool(const std::string& path, const ToneSpec& tone, const QStringList& codec) {
    // The temporary WAV sits beside the target and is removed afterwards, whether or not ffmpeg
    // succeeded.
    const std::string wav = path + ".source.wav";
    ToneSpec pcm = tone;
    pcm.bits = 16;
    bool ok = quorvel::fixtures::WriteWavTone(wav, pcm);
    if (ok) {
        QProcess ffmpeg;
        // The `codec` arguments come after the input and before the output path, so they apply to
        // the output. `-nostdin` keeps ffmpeg from waiting on input, and `-y` overwrites an
        // existing file.
        ffmpeg.start("ffmpeg", QStringList{"-nostdin", "-v", "error", "-y", "-i",
                                           QString::fromStdString(wav)} +
                                   codec + QStringList{QString::fromStdString(path)});
        // Success needs ffmpeg to finish within 60 s, exit normally and return code 0.
        ok = ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
             ffmpeg.exitCode() == 0;
    }
    // An error while removing the temporary file is ignored, so it never fails the write.
    std::error_code ignored;
    std::filesystem::remove(wav, ignored);
    return ok && std::filesystem::file_size(path, ignored) > 0;
}

bool Mp2(const std::string& path, const ToneSpec& tone) {
    // `-f` names the container outright, so the output extension does not choose it.
    return FfmpegTool(path, tone, {"-c:a", "mp2", "-b:a", "192k", "-f", "mp2"});
}
bool TrueAudio(const std::string& path, const ToneSpec& tone) {
    return FfmpegTool(path, tone, {"-c:a", "tta", "-f", "tta"});
}
bool Speex(const std::string& path, const ToneSpec& tone) {
    // Speex is written into an Ogg container, and the table gives it the ".spx" extension.
    return FfmpegTool(path, tone, {"-c:a", "libspeex", "-f", "ogg"});
}
bool Flac(const std::string& path, const ToneSpec& tone) {
    return quorvel::fixtures::WriteFlacTone(path, tone);
}
bool Mp3(const std::string& path, const ToneSpec& tone) {
    quorvel::fixtures::Mp3Spec encoding;
    encoding.tone = tone;
    return quorvel::fixtures::WriteMp3Tone(path, encoding);
}

}  // namespace

const std::vector<FormatTone>& FormatTones() {
    static const std::vector<FormatTone> tones = {
        {"FLAC", ".flac", 44100, Flac},
        {"MP3", ".mp3", 44100, Mp3},
        {"MP2", ".mp2", 48000, Mp2},
        {"Ogg Vorbis", ".ogg", 44100, Encode<Codec::kVorbis, 16>},
        {"Opus", ".opus", 48000, Encode<Codec::kOpus, 16>},
        {"AAC in MP4", ".m4a", 44100, Encode<Codec::kAac, 16>},
        {"ALAC in MP4, 24 bits", ".m4a", 48000, Encode<Codec::kAlac, 24>},
        {"WavPack", ".wv", 44100, Encode<Codec::kWavPack, 16>},
        {"WAV, 24 bits", ".wav", 48000, Encode<Codec::kWav, 24>},
        {"AIFF", ".aiff", 22050, Encode<Codec::kAiff, 16>},
        {"Wave64", ".w64", 44100, Encode<Codec::kW64, 16>},
        {"WMA", ".wma", 44100, Encode<Codec::kWma, 16>},
        {"TrueAudio", ".tta", 44100, TrueAudio},
        {"Speex", ".spx", 16000, Speex},
    };
    return tones;
}

}  // namespace format_tests
