#pragma once

#include <QByteArray>
#include <QString>

// A first look at a media file before it goes to the media backend. The
// backend guesses the kind from the bytes, not the name: handed a JPEG named
// ".ogv" it shows the still picture as a video, and an empty file ties up
// the GUI thread while it waits for the pipeline. Files the game names by
// their container's suffix must start like that container.
namespace core::media_file_check {

// Why the local file cannot be a playable clip, or an empty string when it
// may be one: "the file is empty", "the file cannot be read", "not an Ogg
// file", "the video's frame size (65536x65536) cannot be decoded" and so on.
// Suffixes it does not know pass on the first bytes alone.
QString problem(const QString& local_file);

// The same for bytes already read (the first HEAD_BYTES of the file, or all
// of a shorter one) under the given lower-case suffix.
QString problem_of_head(const QByteArray& head, const QString& suffix);
constexpr int HEAD_BYTES = 64;

// The largest frame side the game hands to a video decoder. A Theora header
// may claim up to a million pixels a side, and the system's decoder crashes
// on such a frame instead of refusing it.
constexpr int MAX_FRAME_SIDE = 8192;

}  // namespace core::media_file_check
