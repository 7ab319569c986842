#include "ui/gallery/media_viewer.h"

#include "core/util/util_video_names.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/translation_server.h"
#include "ui/gallery/clip_player.h"
#include "ui/gallery/media_module.h"
#include "ui/gallery/voice_message_bar.h"
#include "ui/media_loading.h"
#include "ui/overlay.h"
#include "ui/theme.h"

#include <QKeyEvent>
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
    auto* top_row = new QHBoxLayout(_top_bar);
    top_row->setContentsMargins(0, 0, 0, 0);
    top_row->addStretch(1);
    top_row->addWidget(_close_button);

    _retranslate();
    _voice_bar = new VoiceMessageBar(this);
    _voice_bar->button()->setFocusPolicy(Qt::NoFocus);
    _voice_bar->slider()->setFocusPolicy(Qt::NoFocus);
    _voice_bar->set_icon_size(52);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_top_bar);
    column->addWidget(_picture_area, 1);
    column->addWidget(_video_area, 1);
    column->addWidget(_audio_error);
    auto* bar_row = _bar_row = new QHBoxLayout;
    bar_row->addWidget(_voice_bar);
    column->addLayout(bar_row);

    _video_player = ClipPlayer::create(this);
    _audio_player = _voice_bar->player();
    connect(_video_player, &ClipPlayer::finished, this, &MediaViewer::_on_video_finished);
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
    _layout_video();
}

void MediaViewer::show_video(const QString& path) {
    _ensure_video_output();
    _enter_mode(Mode::VIDEO, path);
    const QUrl video = ui::media_loading::media_location(path);
    if (video.isEmpty())
        _show_playback_error(QStringLiteral("no such file"));
    _video_player->set_source(video);
    _video_player->play();
    if (const QSize size = _video_player->video_size(); size.isValid() && !size.isEmpty())
        _on_video_size_changed(size);
    const QString companion = util_video_names::get_audio_path(path);
    // Without a track of its own the video stays silent: the previous video's
    // track must not play along.
    _audio_player->set_source(companion.isEmpty() ? QUrl() : ui::media_loading::media_location(companion));
    if (_audio_player->has_source())
        _audio_player->play();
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
    _stop_players();
    set_position_in_list(0, 0);
    hide();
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
    _picture_area->setVisible(mode != Mode::VIDEO);
    _video_area->setVisible(mode == Mode::VIDEO);
    _voice_bar->setVisible(mode == Mode::AUDIO);
    _voice_bar->reset();
    _video_error->hide();
    _audio_error->hide();
    if (_video_output)
        _video_output->show();
    update();
}

void MediaViewer::_stop_players() {
    _video_player->stop();
    _audio_player->stop();
}

void MediaViewer::_open() {
    // Read with the first item shown, not with every chat's hidden viewer: the
    // first SVG icon read loads Qt Svg.
    if (_close_button->icon().isNull())
        _close_button->setIcon(QIcon(
            platform::paths::resolve_asset(platform::paths::asset(QStringLiteral("assets/sprites/viewer_close.svg")))));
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
    }
}

void MediaViewer::_on_video_finished() {
    if (_mode != Mode::VIDEO)
        return;
    // Loop, with the companion track back at the start so both stay in step.
    _video_player->set_position(0);
    _video_player->play();
    if (_audio_player->has_source()) {
        _audio_player->set_position(0);
        _audio_player->play();
    }
}

void MediaViewer::_on_video_size_changed(QSize size) {
    if (size.isEmpty())
        return;
    _video_aspect = static_cast<double>(size.width()) / size.height();
    _layout_video();
}

void MediaViewer::_layout_video() {
    const QRect box = _video_area->rect();
    const QSize frame(1000, static_cast<int>(1000 / _video_aspect));
    if (_video_output)
        _video_output->setGeometry(fit(frame, box));
    _video_error->setGeometry(box);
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
    if (distance <= press_radius)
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
    if (!isVisible() || event->isAutoRepeat() || (event->key() != Qt::Key_Left && event->key() != Qt::Key_Right)) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    _request_neighbour(event->key() == Qt::Key_Right);
}

void MediaViewer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    if (_mode == Mode::VIDEO || _picture.isNull())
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
}

void MediaViewer::_apply_metrics() {
    _bar_row->setContentsMargins(ui::theme::px(32), ui::theme::px(16), ui::theme::px(32), ui::theme::px(64));
    _top_bar->layout()->setContentsMargins(ui::theme::px(12), ui::theme::px(10), ui::theme::px(12), ui::theme::px(6));
    _close_button->setIconSize(QSize(ui::theme::px(40), ui::theme::px(40)));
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
