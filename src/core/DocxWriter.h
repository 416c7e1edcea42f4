#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

// A Word document (.docx) of pictures, each in a paragraph of its own: the smallest
// WordprocessingML that word processors open, zipped through libzip. No word processor is needed
// to write it.
class DocxWriter
{
public:
    // png: the picture's file bytes; pixels: its size, shown at 96 dpi, narrowed to the page.
    void addPicture(const QByteArray &png, const QSize &pixels);
    int pictureCount() const { return int(m_pictures.size()); }

    // False with the reason when the file could not be written; an existing file is replaced.
    bool write(const QString &path, QString *error = nullptr) const;

    // The parts of the package by name, as write() stores them.
    QList<QPair<QString, QByteArray>> parts() const;

private:
    struct Picture {
        QByteArray png;
        QSize pixels;
    };
    QList<Picture> m_pictures;
};
