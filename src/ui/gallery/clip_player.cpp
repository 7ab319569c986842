/*
 * Chooses the player a widget gets: the one made by the function kept in factory(), or a
 * ModuleClipPlayer while that is empty.
 */
#include "ui/gallery/clip_player.h"

#include "ui/gallery/module_clip_player.h"

namespace {

ClipPlayer::Factory& factory() {
    static ClipPlayer::Factory f;
    return f;
}

}  // namespace

void ClipPlayer::set_factory(Factory f) {
    factory() = std::move(f);
}

ClipPlayer* ClipPlayer::create(QObject* parent) {
    if (factory())
        return factory()(parent);
    return new ModuleClipPlayer(parent);
}
