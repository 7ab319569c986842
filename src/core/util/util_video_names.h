#pragma once

#include <QString>

// A video travels with companion files next to it: a still picture that stands
// in for it in tiles and bubbles, and a separate audio track that plays with it.
namespace util_video_names {

// The thumbnail of `video_path` ("…/clip.ogv" -> "…/clip_thumb.jpg", then
// .jpeg, .png, .webp); empty when none is packaged.
QString get_thumb_path(const QString& video_path);
// The audio track of `video_path` ("…/clip_audio.mp3", then .wav, .ogg); empty
// when none is packaged.
QString get_audio_path(const QString& video_path);

}  // namespace util_video_names
