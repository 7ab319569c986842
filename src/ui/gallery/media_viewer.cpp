#include "ui/gallery/media_viewer.h"

#include "core/util/util_video_names.h"
#include "platform/clock.h"
#include "platform/frame_clock.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/translation_server.h"
#include "ui/gallery/clip_player.h"
#include "ui/gallery/media_module.h"
#include "ui/gallery/picture_saving.h"
#include "ui/gallery/voice_message_bar.h"
#include "ui/media_loading.h"
#include "ui/overlay.h"
#include "ui/theme.h"

#include <QKeyEvent>
#include <QLocale>
#include <QTimer>
#include <QLabel>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QToolButton>
#include <QStyleOption>
#include <QVBoxLayout>

namespace {

QRect fit(const QSize& content, const QRect& box) {
    if (content.isEmpty() || box.isEmpty())
        return {};
    const QSize scaled = content.scaled(box.size(), Qt::KeepAspectRatio);
    return QRect(box.x() + (box.width() - scaled.width()) / 2, box.y() + (box.height() - scaled.height()) / 2,
                 scaled.width(), scaled.height());
}

}  // namespace

MediaViewer::MediaViewer(QWidget* host) : QWidget(host), _host(host) {
    setObjectName(QStringLiteral("MediaViewer"));
    setAttribute(Qt::WA_StyledBackground);
    setFocusPolicy(Qt::StrongFocus);

    _picture_area = new QWidget(this);
    _picture_area->setObjectName(QStringLiteral("PictureArea"));
    _picture_area->setAttribute(Qt::WA_TransparentForMouseEvents);

    _video_area = new QWidget(this);
    _video_area->setObjectName(QStringLiteral("VideoArea"));
    _video_area->setAttribute(Qt::WA_TransparentForMouseEvents);
    _video_area->installEventFilter(this);
    _video_error = new QLabel(_video_area);
    _video_error->setObjectName(QStringLiteral("VideoError"));
    _video_error->setAlignment(Qt::AlignCenter);
    _video_error->hide();
    _audio_error = new QLabel(this);
    _audio_error->setObjectName(QStringLiteral("AudioError"));
    _audio_error->setAlignment(Qt::AlignCenter);
    _audio_error->setWordWrap(true);
    _audio_error->hide();

    // Above the media, never over it: the video output can be a native window
    // that would cover anything drawn on top of it.
    _top_bar = new QWidget(this);
    _top_bar->setObjectName(QStringLiteral("ViewerTopBar"));
    _top_bar->installEventFilter(this);
    _position_label = new QLabel(_top_bar);
    _position_label->setObjectName(QStringLiteral("ViewerPosition"));
    _position_label->setAlignment(Qt::AlignCenter);
    _position_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    _position_label->hide();
    _close_button = new QToolButton(_top_bar);
    _close_button->setObjectName(QStringLiteral("ViewerClose"));
    _close_button->setFocusPolicy(Qt::NoFocus);
    _close_button->setCursor(Qt::PointingHandCursor);
    connect(_close_button, &QToolButton::clicked, this, &MediaViewer::close_viewer);
    // Under the picture, in plain words: the long press on a tile that also
    // saves is not something one finds.
    _save_button = new QToolButton(this);
    _save_button->setObjectName(QStringLiteral("ViewerSave"));
    _save_button->setFocusPolicy(Qt::NoFocus);
    _save_button->setCursor(Qt::PointingHandCursor);
    _save_button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _save_button->hide();
    connect(_save_button, &QToolButton::clicked, this, &MediaViewer::_on_save_pressed);
    auto* top_row = new QHBoxLayout(_top_bar);
    top_row->setContentsMargins(0, 0, 0, 0);
    top_row->addStretch(1);
    top_row->addWidget(_close_button);
    _save_note = new QLabel(this);
    _save_note->setObjectName(QStringLiteral("ViewerSaveNote"));
    _save_note->setAlignment(Qt::AlignCenter);
    _save_note->setAttribute(Qt::WA_TransparentForMouseEvents);
    _save_note->hide();
    _caption = new QLabel(this);
    _caption->setObjectName(QStringLiteral("ViewerCaption"));
    _caption->setAlignment(Qt::AlignCenter);
    _caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    _caption->hide();

    _video_player = ClipPlayer::create(this);
    // The keys go to the viewer, which acts for the bars.
    const auto make_bar = [this](ClipPlayer* player) {
        auto* bar = new VoiceMessageBar(this, player);
        bar->set_full_controls(true);
        bar->button()->setFocusPolicy(Qt::NoFocus);
        bar->slider()->setFocusPolicy(Qt::NoFocus);
        bar->mute_button()->setFocusPolicy(Qt::NoFocus);
        bar->set_icon_size(52);
        return bar;
    };
    _voice_bar = make_bar(nullptr);
    _video_bar = make_bar(_video_player);
    _video_bar->setObjectName(QStringLiteral("VideoControls"));
    _video_bar->set_looping(true);
    _retranslate();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_top_bar);
    column->addWidget(_picture_area, 1);
    column->addWidget(_video_area, 1);
    column->addWidget(_audio_error);
    column->addWidget(_caption);
    auto* bar_row = _bar_row = new QVBoxLayout;
    bar_row->addWidget(_voice_bar);
    bar_row->addWidget(_video_bar);
    bar_row->addWidget(_save_button, 0, Qt::AlignHCenter);
    column->addLayout(bar_row);

    _audio_player = _voice_bar->player();
    // In video mode the voice message's player carries the video's own track.
    _video_bar->set_companion(_audio_player);
    connect(_video_player, &ClipPlayer::video_size_changed, this, &MediaViewer::_on_video_size_changed);
    connect(_video_player, &ClipPlayer::failed, this, [this] {
        if (_mode == Mode::VIDEO)
            _show_playback_error({});
    });
    // In video mode this is the companion track: the video plays on silently.
    connect(_audio_player, &ClipPlayer::failed, this, [this] {
        if (_mode == Mode::AUDIO)
            _show_playback_error({});
    });

    _apply_metrics();

    if (host) {
        host->installEventFilter(this);
        setGeometry(host->rect());
    }
    _enter_mode(Mode::PICTURE, QString());
    hide();
}

void MediaViewer::show_image(const QString& path) {
    _enter_mode(Mode::PICTURE, path);
    _picture = ui::media_loading::load_picture(path);
    _open();
}

void MediaViewer::_ensure_video_output() {
    if (_video_output)
        return;
    // Made with the first video, not with the viewer: every chat has a viewer,
    // and the output comes from the media module, which would load with it.
    _video_output = media_module::make_video_output(_video_area);
    _video_output->setObjectName(QStringLiteral("VideoFrame"));
    _video_output->setAttribute(Qt::WA_TransparentForMouseEvents);
    _video_output->stackUnder(_video_error);
    _video_player->set_video_output(_video_output);
    _video_output->hide();
    _layout_video();
}

void MediaViewer::_reveal_video_when_playing() {
    disconnect(_reveal_frames);
    _reveal_frames = connect(&platform::FrameClock::instance(), &platform::FrameClock::frame, this, [this] {
        if (_mode != Mode::VIDEO || shows_playback_error() || !isVisible()) {
            disconnect(_reveal_frames);
            return;
        }
        // A position past the start means frames are coming: the output
        // holds a picture of the video from now on.
        if (_video_player->is_playing() && _video_player->position() > 0) {
            disconnect(_reveal_frames);
            if (_video_output)
                _video_output->show();
            update();
        }
    });
}

void MediaViewer::show_video(const QString& path) {
    _ensure_video_output();
    _enter_mode(Mode::VIDEO, path);
    if (const QString thumb = util_video_names::get_thumb_path(path); !thumb.isEmpty())
        _poster = ui::media_loading::load_picture(thumb);
    // The thumbnail is the first frame: its shape places the video before
    // the video says its size, so nothing moves when it starts.
    if (!_poster.isNull())
        _on_video_size_changed(_poster.size());
    const QUrl video = ui::media_loading::media_location(path);
    if (video.isEmpty())
        _show_playback_error(QStringLiteral("no such file"));
    _video_player->set_source(video);
    // The last video may have failed and left the button off; this one may play.
    _video_bar->button()->setEnabled(true);
    _video_player->play();
    _show_controls(true);
    if (const QSize size = _video_player->video_size(); size.isValid() && !size.isEmpty())
        _on_video_size_changed(size);
    const QString companion = util_video_names::get_audio_path(path);
    // Without a track of its own the video stays silent: the previous video's
    // track must not play along.
    _audio_player->set_source(companion.isEmpty() ? QUrl() : ui::media_loading::media_location(companion));
    if (_audio_player->has_source())
        _audio_player->play();
    _video_bar->sync();
    _reveal_video_when_playing();
    _open();
}

void MediaViewer::show_audio(const QString& path) {
    _enter_mode(Mode::AUDIO, path);
    if (_audio_placeholder.isNull())
        _audio_placeholder = ui::media_loading::load_picture(
            platform::paths::asset(QStringLiteral("assets/sprites/audio_placeholder.svg")));
    _picture = _audio_placeholder;
    _voice_bar->set_clip(QUrl());
    const quint64 load_id = ++_audio_load_id;
    ui::media_loading::load_clip_async(path, this, [this, load_id](const QUrl& clip) {
        if (load_id != _audio_load_id || _mode != Mode::AUDIO)
            return;  // the player has moved on to another item
        if (clip.isEmpty())
            _show_playback_error(QStringLiteral("no such file"));
        _voice_bar->set_clip(clip);
    });
    _open();
}

void MediaViewer::close_viewer() {
    disconnect(_reveal_frames);
    _stop_players();
    set_position_in_list(0, 0);
    hide();
}

void MediaViewer::set_caption(const QString& sender, const std::optional<QDateTime>& when) {
    QStringList parts;
    if (!sender.isEmpty())
        parts.append(sender);
    if (when && when->isValid()) {
        const QDateTime local = when->toLocalTime();
        const QString time = time_text(local.time());
        parts.append(local.date() == QDate::currentDate() ? time
                                                          : QLocale(platform::TranslationServer::instance().locale())
                                                                    .toString(local.date(), QLocale::ShortFormat) +
                                                                QLatin1Char(' ') + time);
    }
    _caption->setText(parts.join(QStringLiteral(" \u00b7 ")));
    _caption->setVisible(!parts.isEmpty() && !(_mode == Mode::VIDEO && !_controls_shown));
}

QString MediaViewer::time_text(QTime time) {
    const QLocale locale(platform::TranslationServer::instance().locale());
    // The neutral locale's short form still has seconds, which no phone shows.
    return locale.language() == QLocale::C ? time.toString(QStringLiteral("HH:mm"))
                                           : locale.toString(time, QLocale::ShortFormat);
}

void MediaViewer::set_offers_save(bool on) {
    _offers_save = on;
    _save_button->setVisible(on && _mode == Mode::PICTURE);
}

void MediaViewer::_on_save_pressed() {
    const picture_saving::Result result = picture_saving::save_to_downloads(_current_media_path);
    if (result == picture_saving::Result::NO_PICTURE)
        return;
    _save_note->setText(result == picture_saving::Result::SAVED
                            ? platform::tr_ctx("Saved to Downloads", "gallery")
                            : platform::tr_ctx("Couldn't save the picture", "gallery"));
    _save_note->adjustSize();
    const int margin = ui::theme::px(12);
    _save_note->setGeometry(margin, _top_bar->geometry().bottom() + margin, width() - 2 * margin,
                            _save_note->sizeHint().height() + margin);
    _save_note->show();
    _save_note->raise();
    QTimer::singleShot(platform::clock::timer_ms(2.5), _save_note, &QWidget::hide);
}

void MediaViewer::_show_controls(bool shown) {
    _controls_shown = shown;
    _video_bar->setVisible(_mode == Mode::VIDEO && shown);
    _caption->setVisible(!_caption->text().isEmpty() && (_mode != Mode::VIDEO || shown));
}

VoiceMessageBar* MediaViewer::_clip_bar() const {
    return _mode == Mode::VIDEO ? _video_bar : _mode == Mode::AUDIO ? _voice_bar : nullptr;
}

void MediaViewer::set_position_in_list(int number, int count) {
    _position_label->setVisible(count > 1 && number >= 1 && number <= count);
    _position_label->setText(QStringLiteral("%1 / %2").arg(number).arg(count));
    _position_label->setGeometry(_top_bar->rect());
}

bool MediaViewer::shows_playback_error() const {
    return _mode == Mode::VIDEO ? !_video_error->isHidden() : _mode == Mode::AUDIO && !_audio_error->isHidden();
}

void MediaViewer::_show_playback_error(const QString& reason) {
    // A failure the player found was logged by the player; one the viewer
    // finds itself (no file to hand over) is logged here.
    if (!reason.isEmpty())
        platform::log::error(QStringLiteral("could not play %1: %2").arg(_current_media_path, reason));
    if (_mode == Mode::VIDEO) {
        // The video output may be a native window, drawn over any sibling.
        if (_video_output)
            _video_output->hide();
        _video_error->show();
    } else if (_mode == Mode::AUDIO) {
        _audio_error->show();
    }
}

void MediaViewer::_enter_mode(Mode mode, const QString& path) {
    // Whatever played belongs to the item being replaced.
    _stop_players();
    ++_audio_load_id;
    ++_items_shown;
    _mode = mode;
    _current_media_path = path;
    _picture = QImage();
    _poster = QImage();
    disconnect(_reveal_frames);
    _picture_area->setVisible(mode != Mode::VIDEO);
    _video_area->setVisible(mode == Mode::VIDEO);
    _voice_bar->setVisible(mode == Mode::AUDIO);
    _voice_bar->reset();
    _video_bar->setVisible(mode == Mode::VIDEO && _controls_shown);
    _video_bar->reset();
    _save_button->setVisible(_offers_save && mode == Mode::PICTURE);
    _save_note->hide();
    _caption->clear();
    _caption->hide();
    _video_error->hide();
    _audio_error->hide();
    if (_video_output)
        _video_output->hide();
    update();
}

void MediaViewer::_stop_players() {
    _video_player->stop();
    _audio_player->stop();
}

void MediaViewer::_open() {
    // Read with the first item shown, not with every chat's hidden viewer: the
    // first SVG icon read loads Qt Svg.
    if (_close_button->icon().isNull()) {
        _close_button->setIcon(QIcon(
            platform::paths::resolve_asset(platform::paths::asset(QStringLiteral("assets/sprites/viewer_close.svg")))));
        _save_button->setIcon(QIcon(
            platform::paths::resolve_asset(platform::paths::asset(QStringLiteral("assets/sprites/viewer_save.svg")))));
    }
    ui::overlay::show_over(this, _host, true);
    setFocus(Qt::OtherFocusReason);
    update();
}

void MediaViewer::_request_neighbour(bool next) {
    _stop_players();
    const QString path = _current_media_path;
    const quint64 shown = _items_shown;
    if (next)
        emit next_image_request(path);
    else
        emit prev_image_request(path);
    // A host with no neighbour to show (a chat's single video, the end of a
    // list) leaves the item as it was: its video runs on instead of standing
    // black behind the viewer.
    if (shown == _items_shown && _mode == Mode::VIDEO && isVisible() && !shows_playback_error()) {
        _video_player->set_position(0);
        _video_player->play();
        if (_audio_player->has_source()) {
            _audio_player->set_position(0);
            _audio_player->play();
        }
        _video_bar->sync();
    }
}

void MediaViewer::_on_video_size_changed(QSize size) {
    if (size.isEmpty())
        return;
    _video_size = size;
    _layout_video();
}

QRect MediaViewer::_video_frame_rect() const {
    // From the frame size itself: a shape rounded on the way would give the
    // output a pixel more than the picture it shows.
    return fit(_video_size, _video_area->rect());
}

void MediaViewer::_layout_video() {
    if (_video_output)
        _video_output->setGeometry(_video_frame_rect());
    _video_error->setGeometry(_video_area->rect());
    update();
}

bool MediaViewer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (watched == parentWidget())
            setGeometry(parentWidget()->rect());
        else if (watched == _top_bar)
            _position_label->setGeometry(_top_bar->rect());
        else if (watched == _video_area)
            _layout_video();
    }
    return QWidget::eventFilter(watched, event);
}

void MediaViewer::mousePressEvent(QMouseEvent* event) {
    _press_position = event->position().toPoint();
    event->accept();
}

void MediaViewer::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton || !_press_position)
        return;
    const QPoint press = *_press_position;
    const QPoint release = event->position().toPoint();
    _press_position.reset();
    const double distance = QLineF(press, release).length();
    const int displacement = release.x() - press.x();
    if (distance <= press_radius && _mode == Mode::VIDEO)
        _show_controls(!_controls_shown);
    else if (distance <= press_radius)
        close_viewer();
    else if (displacement >= swipe_radius)
        _request_neighbour(false);
    else if (displacement <= -swipe_radius)
        _request_neighbour(true);
}

void MediaViewer::keyPressEvent(QKeyEvent* event) {
    // Escape (or a phone's back key) closes the viewer like a tap does.
    if (isVisible() && (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back)) {
        event->accept();
        close_viewer();
        return;
    }
    if (!isVisible()) {
        QWidget::keyPressEvent(event);
        return;
    }
    VoiceMessageBar* bar = _clip_bar();
    const int key = event->key();
    if (bar && (key == Qt::Key_Left || key == Qt::Key_Right)) {
        // Held down, a seek goes on: that is how one winds through a clip.
        event->accept();
        bar->seek_by(key == Qt::Key_Right ? SEEK_SECONDS : -SEEK_SECONDS);
        if (_mode == Mode::VIDEO)
            _show_controls(true);
        return;
    }
    // Whatever else is pressed stays with the viewer: the screen behind it
    // (a chat, where Space continues and digits reply) is covered.
    event->accept();
    if (event->isAutoRepeat())
        return;
    if (bar && (key == Qt::Key_Space || key == Qt::Key_MediaTogglePlayPause)) {
        bar->toggle_play();
        return;
    }
    if (bar && key == Qt::Key_M) {
        bar->set_muted(!bar->is_muted());
        return;
    }
    if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_PageUp || key == Qt::Key_PageDown)
        _request_neighbour(key == Qt::Key_Right || key == Qt::Key_PageDown);
}

void MediaViewer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    if (_mode == Mode::VIDEO) {
        if (!_poster.isNull() && _video_output && _video_output->isHidden() && !shows_playback_error()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(_video_frame_rect().translated(_video_area->pos()), _poster);
        }
        return;
    }
    if (_picture.isNull())
        return;
    QRect box = _picture_area->geometry();
    if (_mode == Mode::AUDIO) {
        // The placeholder is a cover, not a photo: keep it at a cover's size.
        const int side = std::min(box.width(), box.height()) * 3 / 5;
        box = QRect(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(fit(_picture.size(), box), _picture);
}

void MediaViewer::_retranslate() {
    _video_error->setText(platform::tr_ctx("This video can't be played."));
    _audio_error->setText(platform::tr_ctx("This voice message can't be played."));
    _close_button->setToolTip(platform::tr_ctx("Close"));
    _close_button->setAccessibleName(platform::tr_ctx("Close"));
    _save_button->setText(platform::tr_ctx("Save to device", "gallery"));
    _save_button->setAccessibleName(_save_button->text());
}

void MediaViewer::_apply_metrics() {
    _bar_row->setContentsMargins(ui::theme::px(32), ui::theme::px(16), ui::theme::px(32), ui::theme::px(64));
    _top_bar->layout()->setContentsMargins(ui::theme::px(12), ui::theme::px(10), ui::theme::px(12), ui::theme::px(6));
    _close_button->setIconSize(QSize(ui::theme::px(40), ui::theme::px(40)));
    _save_button->setIconSize(QSize(ui::theme::px(28), ui::theme::px(28)));
    _caption->setContentsMargins(ui::theme::px(16), ui::theme::px(8), ui::theme::px(16), 0);
    _top_bar->setFixedHeight(ui::theme::px(60));
}

void MediaViewer::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
    if (event->type() == QEvent::StyleChange)
        _apply_metrics();
    QWidget::changeEvent(event);
}

void MediaViewer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _layout_video();
    _position_label->setGeometry(_top_bar->rect());
}
