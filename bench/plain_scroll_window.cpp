// The yardstick for scrolling a conversation: a plain Qt Widgets window with
// 200 chat-like bubbles, built the way any Qt program would build them — a
// QScrollArea over a box layout, each bubble a QFrame with a rounded
// background from a style sheet around a word-wrapped QLabel, every third one
// a picture (the long chat's poster, scaled and rounded once) — and scrolled
// by Qt's own wheel handling. The bubbles take the game's sizes at the
// window's scale (its width over the game's 540), so bench/scroll.sh can open
// it at the size the game opened at. It prints "INFO: ready" once shown.
// Usage: plain_scroll_window [--size WxH] [--picture FILE]
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

namespace {

constexpr int BUBBLES = 200;

// The same two lines the long chat's script says before its poster.
const char* const LINES[] = {
    "Hi, sorry to bother you! I'm Alice, from across the road.",
    "My cat Biscuit has been missing since yesterday. This is the poster.",
};

QPixmap rounded(const QImage& picture, int width, double radius) {
    const QImage scaled = picture.scaledToWidth(width, Qt::SmoothTransformation);
    QPixmap out(scaled.size());
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(scaled));
    painter.drawRoundedRect(QRectF(out.rect()), radius, radius);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    QSize size(540, 960);
    const qsizetype at = arguments.indexOf(QStringLiteral("--size"));
    if (at >= 0 && at + 1 < arguments.size()) {
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(arguments.at(at + 1));
        if (!match.hasMatch()) {
            qCritical("plain_scroll_window: --size takes WIDTHxHEIGHT");
            return 2;
        }
        size = QSize(match.captured(1).toInt(), match.captured(2).toInt());
    }
    QImage picture;
    const qsizetype picture_at = arguments.indexOf(QStringLiteral("--picture"));
    if (picture_at >= 0 && picture_at + 1 < arguments.size())
        picture.load(arguments.at(picture_at + 1));
    if (picture.isNull()) {
        picture = QImage(1080, 1440, QImage::Format_RGB32);
        picture.fill(QColor(0xd0, 0x80, 0x30));
    }

    const double scale = size.width() / 540.0;
    const auto px = [scale](double v) { return static_cast<int>(std::lround(v * scale)); };
    app.setStyleSheet(QStringLiteral("QScrollArea, QWidget#List { background-color: #14161b; }"
                                     "QFrame#Bubble { background-color: #262a34; border-radius: %1px; }"
                                     "QLabel#Text { color: #e8eaee; font-size: %2px; }")
                          .arg(px(18))
                          .arg(px(16)));

    QScrollArea area;
    area.setFrameShape(QFrame::NoFrame);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setWidgetResizable(true);
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("List"));
    auto* column = new QVBoxLayout(list);
    column->setSpacing(8);
    const QPixmap poster = rounded(picture, px(300), px(14));
    for (int i = 0; i < BUBBLES; ++i) {
        auto* row = new QWidget;
        auto* row_layout = new QHBoxLayout(row);
        row_layout->setContentsMargins(px(12), px(3), px(12), px(3));
        auto* bubble = new QFrame;
        bubble->setObjectName(QStringLiteral("Bubble"));
        auto* parts = new QVBoxLayout(bubble);
        auto* content = new QLabel;
        if (i % 3 == 2) {
            parts->setContentsMargins(px(4), px(4), px(4), px(4));
            content->setPixmap(poster);
        } else {
            parts->setContentsMargins(px(14), px(9), px(14), px(9));
            content->setObjectName(QStringLiteral("Text"));
            content->setWordWrap(true);
            content->setText(QString::fromLatin1(LINES[i % 3]));
            content->setMaximumWidth(static_cast<int>((size.width() - px(24)) * 0.78) - px(28));
        }
        parts->addWidget(content);
        row_layout->addWidget(bubble);
        row_layout->addStretch(1);
        column->addWidget(row);
    }
    area.setWidget(list);
    area.resize(size);
    area.setWindowTitle(QStringLiteral("Plain scroll window"));
    area.show();
    // Opens at the end, where a conversation opens.
    QTimer::singleShot(0, &area, [&area] {
        area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
        std::printf("INFO: ready\n");
        std::fflush(stdout);
    });
    return QApplication::exec();
}
