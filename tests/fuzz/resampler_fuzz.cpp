// The decoders' common source (stereo at the output rate, resampled with soxr) over a made-up
// decoder: any file rate, output rate, filter length, length, frames per decoded block (the
// input's fixed start, resampler_input.h) and sequence of reads, seeks and rate changes
// (the rest). Every read must deliver at most what it asked
// for, take from the decoder about what the rates say it needs (bounded work), never
// allocate out of proportion (run with -malloc_limit_mb), and deliver finite values.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "frame_decoder.h"
#include "host_services.h"
#include "resampler_input.h"
#include "stereo_source.h"

namespace {

double outputRate = 48000;
int sincPoints = 64;

double HardwareSampleRate() {
    return outputRate;
}
int ResamplerSinc() {
    return sincPoints;
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "resampler_fuzz: %s\n", what);
    std::abort();
}

// Delivers `blockFrames` frames per decode() (fewer at the end) of a pattern, up to
// `available` frames, while claiming `total` (a truncated file claims more than it has).
class MadeUpDecoder final : public decoders::FrameDecoder {
  public:
    MadeUpDecoder(double rate, int64_t total, int64_t available, std::size_t blockFrames,
                  bool stalls)
        : rate_(rate),
          total_(total),
          available_(available),
          blockFrames_(blockFrames),
          stalls_(stalls) {}

    double sampleRate() const override { return rate_; }
    int64_t totalFrames() const override { return total_; }
    bool decode(std::vector<double>& out) override {
        ++decodes;
        if (next_ >= available_) return false;
        // A decoder that breaks its contract: success without a frame, now and then.
        if (stalls_ && decodes % 3 == 0) return true;
        const auto n = static_cast<std::size_t>(
            std::min<int64_t>(static_cast<int64_t>(blockFrames_), available_ - next_));
        for (std::size_t i = 0; i < n; ++i) {
            const double v = std::sin(static_cast<double>(next_ + static_cast<int64_t>(i)) * 0.01);
            out.push_back(v);
            out.push_back(-v);
        }
        next_ += static_cast<int64_t>(n);
        decodedFrames += n;
        return true;
    }
    bool seek(int64_t frame) override {
        if (frame < 0 || frame >= total_) return false;
        next_ = frame;
        return true;
    }

    std::size_t decodes = 0;
    std::size_t decodedFrames = 0;

  private:
    double rate_;
    int64_t total_;
    int64_t available_;
    std::size_t blockFrames_;
    bool stalls_;
    int64_t next_ = 0;
};

double PickRate(FuzzedDataProvider& in) {
    static const double kRates[] = {0,     1,     7,      3999,   4000,   8000, 22050,  44100,
                                    48000, 96000, 192000, 768000, 768001, 1e7,  -48000, 1e-300};
    if (in.ConsumeBool()) return in.PickValueInArray(kRates);
    return static_cast<double>(in.ConsumeIntegralInRange<uint32_t>(0, 2000000));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ResamplerInput h{};
    if (size < sizeof h) return 0;
    std::memcpy(&h, data, sizeof h);
    FuzzedDataProvider in(data + sizeof h, size - sizeof h);
    const double fileRate = h.fileRate;
    outputRate = h.outputRate;
    sincPoints = h.sincPoints;
    const auto total = static_cast<int64_t>(h.totalFrames & ((uint64_t{1} << 40) - 1));
    // Bounded, so that one input never takes long: what the file really holds.
    const int64_t available = std::min<int64_t>(total, h.available & ((1u << 20) - 1));
    const std::size_t blockFrames = std::max<uint16_t>(h.blockFrames, uint16_t{1});
    const bool stalls = (h.flags & 1) != 0;

    decoders::HostServices host;
    host.hardwareSampleRate = &HardwareSampleRate;
    host.resamplerSinc = &ResamplerSinc;
    auto owned = std::make_unique<MadeUpDecoder>(fileRate, total, available, blockFrames, stalls);
    MadeUpDecoder& decoder = *owned;
    decoders::StereoSource source(std::move(owned), host);
    (void)source.length();

    std::vector<double> buffer;
    for (int op = 0; op < 64 && in.remaining_bytes() > 0; ++op) {
        switch (in.ConsumeIntegralInRange<int>(0, 5)) {
            case 0:
            case 1:
            case 2: {
                const int count = in.ConsumeIntegralInRange<int>(-1, 16384);
                buffer.assign(static_cast<std::size_t>(std::max(count, 0)) + 1, 7.0);
                const std::size_t before = decoder.decodedFrames;
                const int got = source.read(buffer.data(), count);
                if (got > std::max(count, 0)) Fail("a read delivered more than it asked for");
                if (buffer.back() != 7.0) Fail("a read wrote past the count");
                for (int i = 0; i < got; ++i)
                    if (!std::isfinite(buffer[static_cast<std::size_t>(i)]))
                        Fail("a read delivered a value that is not finite");
                // What the read needed at the file's rate, plus one decoded block and the
                // filter's start-up (which grows with the ratio when it reduces the rate: at
                // 768 kHz to 4 kHz soxr takes about 240,000 frames before its first output).
                const double ratio = fileRate > 0 && outputRate > 0 ? fileRate / outputRate : 1;
                const double needed = std::max(count, 0) / 2.0 * std::min(ratio, 1e6);
                const double startUp = 65536 + std::min(std::max(ratio, 1.0), 1e6) * 4096;
                const double allowed = needed + 2.0 * static_cast<double>(blockFrames) + startUp;
                if (static_cast<double>(decoder.decodedFrames - before) > allowed) {
                    std::fprintf(stderr, "file %g Hz, output %g Hz, %d values, %zu frames\n",
                                 fileRate, outputRate, count, decoder.decodedFrames - before);
                    Fail("a read decoded far more than it needed");
                }
                break;
            }
            case 3:
                source.seek(in.ConsumeFloatingPoint<double>());
                break;
            case 4:
                outputRate = PickRate(in);
                break;
            case 5:
                (void)source.position();
                break;
        }
    }
    return 0;
}
