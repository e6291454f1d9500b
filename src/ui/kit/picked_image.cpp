#include "ui/kit/picked_image.h"

#include "models/errors.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <stdexcept>

namespace wb {

namespace {

bool tooLarge(const QSize& size, const PictureFit& fit)
{
    return size.width() > fit.maxWidth || (fit.maxHeight > 0 && size.height() > fit.maxHeight);
}

// The size to decode a picture of `full` at, so a 40-megapixel photo never has to sit in memory whole.
QSize decodedSize(const QSize& full, const PictureFit& fit)
{
    if (fit.maxHeight > 0)
        return full.scaled(fit.maxWidth, fit.maxHeight, Qt::KeepAspectRatio);
    // One row more than the width allows, so the height never decides.
    return full.scaled(fit.maxWidth, full.height() * fit.maxWidth / full.width() + 1, Qt::KeepAspectRatio);
}

QImage scaledDown(const QImage& image, const PictureFit& fit)
{
    if (fit.maxHeight > 0)
        return image.scaled(fit.maxWidth, fit.maxHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image.scaledToWidth(fit.maxWidth, Qt::SmoothTransformation);
}

// `original` reads the bytes as they came; it is asked only when they go unchanged.
template <typename Original>
PreparedPicture prepare(QImageReader& reader, const QString& fileName, const PictureFit& fit, Original original)
{
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    const bool shrinkWhileDecoding = full.isValid() && !full.isEmpty() && tooLarge(full, fit);
    if (shrinkWhileDecoding)
        reader.setScaledSize(decodedSize(full, fit));
    QImage image = reader.read();
    if (image.isNull())
        throw UserError(QStringLiteral("error.notPicture"),
                        fileName.toStdString() + ": " + reader.errorString().toStdString());
    // Formats that cannot scale while decoding, and rotated photos, may still come out larger.
    const bool shrinkNow = tooLarge(image.size(), fit);
    if (shrinkNow)
        image = scaledDown(image, fit);

    PreparedPicture prepared;
    prepared.contentType = pictureMediaType(fileName);
    if (fit.keepFitting && !shrinkWhileDecoding && !shrinkNow) {
        prepared.bytes = original();
        return prepared;
    }
    const char* format = prepared.contentType == QLatin1String("image/png")    ? "png"
                         : prepared.contentType == QLatin1String("image/webp") ? "webp"
                                                                               : "jpeg";
    if (prepared.contentType == QLatin1String("image/jpeg") && image.hasAlphaChannel()) {
        // JPEG has no transparency; transparent parts become white rather than black.
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        image = flat;
    }
    QBuffer buffer(&prepared.bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        throw std::runtime_error(writer.errorString().toStdString());
    return prepared;
}

} // namespace

QString pictureMediaType(const QString& fileName)
{
    const QString name = fileName.toLower();
    if (name.endsWith(QLatin1String(".png")))
        return QStringLiteral("image/png");
    if (name.endsWith(QLatin1String(".webp")))
        return QStringLiteral("image/webp");
    return QStringLiteral("image/jpeg");
}

PreparedPicture preparePicture(const QString& fileName, const QByteArray& bytes, const PictureFit& fit)
{
    QByteArray data = bytes;
    QBuffer source(&data);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    return prepare(reader, fileName, fit, [&bytes] { return bytes; });
}

PreparedPicture preparePictureFile(const QString& path, const PictureFit& fit)
{
    QImageReader reader(path);
    return prepare(reader, path, fit, [&path] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(path.toStdString() + ": " + file.errorString().toStdString());
        return file.readAll();
    });
}

} // namespace wb
