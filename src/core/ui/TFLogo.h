#pragma once

#include <QImage>
#include <QWidget>

class QLabel;

// The splash shown from the data module's start until the login ends.
class TFLogo : public QWidget
{
    Q_OBJECT
public:
    explicit TFLogo(QWidget *parent = nullptr);

    static constexpr QSize pictureSize{697, 420};

    // The drawn background and title, kept between starts: drawing the large title costs
    // more than the rest of the start-up together. The build leaves one drawn beside the
    // program (shippedFile), so that even the first start finds it; a start looks in the
    // user's cache, then there, and draws it only when neither holds a whole picture made
    // with today's fonts.
    static QString cacheFile(qreal pixelRatio);
    static QString shippedFile(qreal pixelRatio);
    static QImage drawPicture(const QSize &size, qreal pixelRatio);
    // Draws the picture into file; false when it could not be written.
    static bool savePicture(const QString &file, qreal pixelRatio);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage picture();

    QLabel *lbVer;
    QImage m_picture;
};
