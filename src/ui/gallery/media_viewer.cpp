#include "ui/gallery/media_viewer.h"

#include "core/util/util_video_names.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/translation_server.h"
#include "ui/gallery/clip_player.h"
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
#include <QVideoWidget>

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
    _video_output = new QVideoWidget(_video_area);
    _video_output->setObjectName(QStringLiteral("VideoFrame"));
    _video_output->setAttribute(Qt::WA_TransparentForMouseEvents);
    _video_error = new QLabel(_video_area);
    _video_error->setObjectName(QStringLiteral("VideoError"));
    _video_error->setAlignment(Qt::AlignCenter);
    _video_error->hide();

    _retranslate();
    _voice_bar = new VoiceMessageBar(this);
    _voice_bar->button()->setFocusPolicy(Qt::NoFocus);
    _voice_bar->slider()->setFocusPolicy(Qt::NoFocus);
    _voice_bar->set_icon_size(52);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_picture_area, 1);
    column->addWidget(_video_area, 1);
    auto* bar_row = _bar_row = new QHBoxLayout;
    bar_row->addWidget(_voice_bar);
    column->addLayout(bar_row);

    _video_player = ClipPlayer::create(this);
    _video_player->set_video_output(_video_output);
    _audio_player = _voice_bar->player();
    connect(_video_player, &ClipPlayer::finished, this, &MediaViewer::_on_video_finished);
    connect(_video_player, &ClipPlayer::video_size_changed, this, &MediaViewer::_on_video_size_changed);
    connect(_video_player, &ClipPlayer::failed, this, [this] {
        if (_mode == Mode::VIDEO)
            _video_error->show();
    });

    _apply_metrics();
    _audio_placeholder =
        ui::media::load_picture(platform::paths::asset(QStringLiteral("assets/sprites/audio_placeholder.svg")));

    if (host) {
        host->installEventFilter(this);
        setGeometry(host->rect());
    }
    _enter_mode(Mode::PICTURE, QString());
    hide();
}

void MediaViewer::show_image(const QString& path) {
    _enter_mode(Mode::PICTURE, path);
    _picture = ui::media::load_picture(path);
    _open();
}

void MediaViewer::show_video(const QString& path) {
    _enter_mode(Mode::VIDEO, path);
    _video_error->hide();
    const QUrl video = ui::media::media_location(path);
    if (video.isEmpty())
        _video_error->show();
    _video_player->set_source(video);
    _video_player->play();
    if (const QSize size = _video_player->video_size(); size.isValid() && !size.isEmpty())
        _on_video_size_changed(size);
    const QString companion = util_video_names::get_audio_path(path);
    // Without a track of its own the video stays silent: the previous video's
    // track must not play along.
    _audio_player->set_source(companion.isEmpty() ? QUrl() : ui::media::media_location(companion));
    if (_audio_player->has_source())
        _audio_player->play();
    _open();
}

void MediaViewer::show_audio(const QString& path) {
    _enter_mode(Mode::AUDIO, path);
    _picture = _audio_placeholder;
    _voice_bar->set_clip(QUrl());
    const quint64 load_id = ++_audio_load_id;
    ui::media::load_clip_async(path, this, [this, load_id](const QUrl& clip) {
        if (load_id != _audio_load_id || _mode != Mode::AUDIO)
            return;  // the player has moved on to another item
        _voice_bar->set_clip(clip);
    });
    _open();
}

void MediaViewer::close_viewer() {
    _stop_players();
    hide();
}

void MediaViewer::_enter_mode(Mode mode, const QString& path) {
    // Whatever played belongs to the item being replaced.
    _stop_players();
    ++_audio_load_id;
    _mode = mode;
    _current_media_path = path;
    _picture = QImage();
    _picture_area->setVisible(mode != Mode::VIDEO);
    _video_area->setVisible(mode == Mode::VIDEO);
    _voice_bar->setVisible(mode == Mode::AUDIO);
    _voice_bar->reset();
    update();
}

void MediaViewer::_stop_players() {
    _video_player->stop();
    _audio_player->stop();
}

void MediaViewer::_open() {
    ui::overlay::show_over(this, _host, true);
    setFocus(Qt::OtherFocusReason);
    update();
}

void MediaViewer::_request_neighbour(bool next) {
    _stop_players();
    const QString path = _current_media_path;
    if (next)
        emit next_image_request(path);
    else
        emit prev_image_request(path);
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
    _video_output->setGeometry(fit(frame, box));
    _video_error->setGeometry(box);
}

bool MediaViewer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (watched == parentWidget())
            setGeometry(parentWidget()->rect());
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
}

void MediaViewer::_apply_metrics() {
    _bar_row->setContentsMargins(ui::theme::px(32), ui::theme::px(16), ui::theme::px(32), ui::theme::px(64));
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
}
