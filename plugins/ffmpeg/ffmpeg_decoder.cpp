#include "ffmpeg_decoder.h"

#include <algorithm>
#include <cstdlib>

#include "media_limits.h"

namespace ffmpeg_backend {
namespace {

// A frame of more samples than this is a damaged stream's claim (codecs use at most a few
// thousand; PCM demuxers hand out packets of well under a second).
constexpr int kMaxFrameSamples = 1 << 20;
// Packets a codec may swallow without handing out a frame (priming, a damaged stretch)
// before the stream counts as ended: every decode() call does bounded work.
constexpr int kMaxPacketsPerFrame = 64;
// Packets of other streams (video, cover art, subtitles) passed over in a row.
constexpr int kMaxForeignPackets = 256;
// Frames decoded and dropped after a seek lands on the keyframe before the target.
constexpr int kMaxSeekFrames = 1 << 16;
// Frames decoded before a seek target where the container does not tell a codec's frame
// size: enough for the overlap of the lossy codecs that leave it unsaid (WMA).
constexpr int64_t kDefaultPreroll = 2048;

AVRational FrameBase(double rate) { return AVRational{1, static_cast<int>(rate)}; }

}  // namespace

std::unique_ptr<FfmpegDecoder> FfmpegDecoder::Open(const char* path) {
    std::unique_ptr<MediaInput> input = MediaInput::Open(path, Purpose::kDecode);
    if (!input || !input->codec()) return nullptr;
    std::unique_ptr<FfmpegDecoder> decoder(new FfmpegDecoder(std::move(input)));
    if (!decoder->start()) return nullptr;
    return decoder;
}

FfmpegDecoder::~FfmpegDecoder() {
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
}

bool FfmpegDecoder::start() {
    const AVCodecParameters* par = input_->audioStream()->codecpar;
    if (!media_limits::PlausibleSampleRate(par->sample_rate) ||
        !media_limits::PlausibleChannels(par->ch_layout.nb_channels)) {
        return false;
    }
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!packet_ || !frame_ || !openCodec()) return false;
    if (!nextFrame()) return false;
    // The decoder's rate, which may differ from the container's (AAC with SBR).
    rate_ = frame_->sample_rate;
    if (!media_limits::PlausibleSampleRate(rate_)) return false;
    readLength();
    if (!media_limits::PlausibleLength(total_, rate_)) return false;
    origin_ = frame_->pts != AV_NOPTS_VALUE ? frame_->pts : frame_->best_effort_timestamp;
    readItunesGapless();
    if (lead_ > 0) return dropUntil(0, true);
    return take(0, pending_) && !pending_.empty();
}

void FfmpegDecoder::readItunesGapless() {
    // " 00000000 <priming> <padding> <sample count> ..." in hexadecimal.
    const AVDictionaryEntry* tag = av_dict_get(input_->context()->metadata, "iTunSMPB", nullptr, 0);
    if (!tag || skipSideData_ || input_->audioStream()->codecpar->codec_id != AV_CODEC_ID_AAC) {
        return;
    }
    int64_t fields[4] = {};
    const char* at = tag->value;
    for (int64_t& field : fields) {
        char* end = nullptr;
        field = std::strtoll(at, &end, 16);
        if (end == at) return;
        at = end;
    }
    const int64_t priming = fields[1], count = fields[3];
    // Within what the stream holds (its packets' count includes the priming and padding).
    if (priming < 0 || priming > 1 << 16 || count <= 0 || (total_ > 0 && count > total_)) return;
    lead_ = priming;
    total_ = count;
    exactLength_ = true;
}

bool FfmpegDecoder::openCodec() {
    const AVStream* stream = input_->audioStream();
    codec_ = avcodec_alloc_context3(input_->codec());
    if (!codec_ || avcodec_parameters_to_context(codec_, stream->codecpar) < 0) return false;
    // The codec trims priming and padding by the stream's times only when it knows their
    // unit.
    codec_->pkt_timebase = stream->time_base;
    codec_->thread_count = 1;
    return avcodec_open2(codec_, input_->codec(), nullptr) == 0;
}

void FfmpegDecoder::readLength() {
    const AVStream* stream = input_->audioStream();
    const AVFormatContext* context = input_->context();
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0 && stream->time_base.num > 0 &&
        stream->time_base.den > 0) {
        total_ = av_rescale_q(stream->duration, stream->time_base, FrameBase(rate_));
        exactLength_ = context->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE;
    } else if (context->duration != AV_NOPTS_VALUE && context->duration > 0) {
        total_ = av_rescale_q(context->duration, AV_TIME_BASE_Q, FrameBase(rate_));
    }
    if (total_ < 0) total_ = 0;
}

bool FfmpegDecoder::decode(std::vector<double>& out) {
    if (ended_) return false;
    if (!pending_.empty()) {
        out.insert(out.end(), pending_.begin(), pending_.end());
        pending_.clear();
        return true;
    }
    // Nothing is appended only once the stream's own length has been delivered.
    const std::size_t before = out.size();
    if (nextFrame() && take(0, out) && out.size() > before) return true;
    ended_ = true;
    return false;
}

bool FfmpegDecoder::nextFrame() {
    for (int packets = 0; packets <= kMaxPacketsPerFrame; ++packets) {
        const int result = avcodec_receive_frame(codec_, frame_);
        if (result == 0) {
            return frame_->nb_samples > 0 && frame_->nb_samples <= kMaxFrameSamples &&
                   (rate_ == 0 || frame_->sample_rate == rate_);
        }
        if (result != AVERROR(EAGAIN) || !feedPacket()) return false;
    }
    return false;
}

bool FfmpegDecoder::feedPacket() {
    if (draining_) return false;
    for (int foreign = 0; foreign < kMaxForeignPackets; ++foreign) {
        if (av_read_frame(input_->context(), packet_) < 0) {
            // The end of the input, or a damage the demuxer cannot pass: what the codec
            // still holds is the last of the stream.
            draining_ = true;
            return avcodec_send_packet(codec_, nullptr) == 0;
        }
        if (packet_->stream_index != input_->audioIndex()) {
            av_packet_unref(packet_);
            continue;
        }
        if (av_packet_get_side_data(packet_, AV_PKT_DATA_SKIP_SAMPLES, nullptr)) {
            skipSideData_ = true;
        }
        // A packet the codec rejects as damaged is passed over like one that gave no frame.
        avcodec_send_packet(codec_, packet_);
        av_packet_unref(packet_);
        return true;
    }
    return false;
}

bool FfmpegDecoder::frameStart(int64_t& start) const {
    const int64_t pts = frame_->pts != AV_NOPTS_VALUE ? frame_->pts : frame_->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE || origin_ == AV_NOPTS_VALUE) return false;
    const AVRational base = input_->audioStream()->time_base;
    start = av_rescale_q(pts - origin_, base, FrameBase(rate_)) - lead_;
    // Containers that count time coarser than samples (ASF in milliseconds) round every
    // frame's time; frames of one fixed size start on a grid of that size from the first,
    // so within the rounding the grid is where the frame truly starts.
    const int64_t tick = av_rescale_q_rnd(1, base, FrameBase(rate_), AV_ROUND_UP);
    if (tick > 1) {
        const int64_t size = frame_->nb_samples;
        const int64_t onGrid = (start >= 0 ? start + size / 2 : start - size / 2) / size * size;
        if (std::llabs(onGrid - start) <= tick) start = onGrid;
    }
    return true;
}

bool FfmpegDecoder::take(int64_t skip, std::vector<double>& out) {
    int64_t count = frame_->nb_samples - skip;
    if (exactLength_) count = std::min(count, total_ - position_);
    if (count <= 0) return true;
    if (!mixer_.mix(*frame_, static_cast<std::size_t>(skip), static_cast<std::size_t>(count), out)) {
        return false;
    }
    position_ += count;
    return true;
}

bool FfmpegDecoder::seek(int64_t frame) {
    pending_.clear();
    ended_ = false;
    if (frame < 0) frame = 0;
    if (total_ > 0 && frame >= total_) {
        position_ = total_;
        ended_ = true;
        return true;
    }
    if (reposition(frame) && dropUntil(frame)) return true;
    ended_ = true;
    return false;
}

bool FfmpegDecoder::reposition(int64_t frame) {
    if (origin_ == AV_NOPTS_VALUE) return false;
    // A lossy codec's first frame after a jump lacks the overlap with the frame before it:
    // start a frame early (more where the codec asks for a preroll) and drop what is early.
    // Before the first frame lie the codec's priming packets, which a seek to the very
    // start must include too.
    const AVCodecParameters* par = input_->audioStream()->codecpar;
    const int64_t preroll =
        (par->frame_size > 0 ? par->frame_size : kDefaultPreroll) + std::max(par->seek_preroll, 0);
    const AVStream* stream = input_->audioStream();
    const int64_t early =
        origin_ + av_rescale_q(frame + lead_ - preroll, FrameBase(rate_), stream->time_base);
    AVFormatContext* context = input_->context();
    if (av_seek_frame(context, input_->audioIndex(), early, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(context, input_->audioIndex(), std::max(early, origin_),
                      AVSEEK_FLAG_BACKWARD) < 0) {
        return false;
    }
    avcodec_flush_buffers(codec_);
    draining_ = false;
    return true;
}

bool FfmpegDecoder::dropUntil(int64_t target, bool haveFrame) {
    bool retried = false;
    for (int frames = 0; frames < kMaxSeekFrames; ++frames) {
        if (!haveFrame && !nextFrame()) return false;
        haveFrame = false;
        int64_t start = 0;
        if (!frameStart(start)) return false;
        if (start > target && !retried) {
            // The index put the keyframe after the target: start over from the beginning.
            retried = true;
            if (!reposition(0)) return false;
            continue;
        }
        if (start + frame_->nb_samples <= target) continue;
        const int64_t skip = std::max<int64_t>(target - start, 0);
        position_ = target;
        return take(skip, pending_) && !pending_.empty();
    }
    return false;
}

}  // namespace ffmpeg_backend
