// The two outputs this plugin offers.
#pragma once

#include "paced_output.h"
#include "wav_writer.h"

namespace wavefile {

// Writes what it renders to the WAV file named in its settings. open() creates the file
// (false when it cannot); every start() begins the file anew, and stop() finalises it.
class WaveFileOutput final : public PacedOutput {
  public:
    WaveFileOutput() : PacedOutput(OutputKind::kWaveFile) {}
    ~WaveFileOutput() override { stop(); }

  protected:
    bool prepare(const OutputSettings& settings) override;
    void beginStream(int sampleRate) override;
    void consume(const double* interleaved, int frames) override;
    void endStream() override;

  private:
    std::string path_;
    // Used by the caller's thread while stopped and by the output thread while running.
    WavWriter writer_;
};

// Renders at the real pace and discards the audio.
class NullOutput final : public PacedOutput {
  public:
    NullOutput() : PacedOutput(OutputKind::kNull) {}
    ~NullOutput() override { stop(); }

  protected:
    bool prepare(const OutputSettings&) override { return true; }
    void beginStream(int) override {}
    void consume(const double*, int) override {}
    void endStream() override {}
};

}  // namespace wavefile
