#pragma once

#include <QByteArray>
#include <QString>

namespace wb {

// The media type of a picked picture by its file name, in lower case: "image/png", "image/webp" or, for any other
// name, "image/jpeg".
QString pictureMediaType(const QString& fileName);

// How large a picked picture may go to the server.
struct PictureFit
{
    // Within a square of `side` pixels; the picture is always encoded again in the format its name says.
    static PictureFit box(int side) { return {side, side, false}; }
    // At most `maxWidth` pixels wide, any height; a picture that is narrow enough goes as it came.
    static PictureFit width(int maxWidth) { return {maxWidth, 0, true}; }

    int maxWidth = 0;
    int maxHeight = 0; // 0: any height
    bool keepFitting = false;
};

// A picked picture made ready for upload: its bytes and their media type.
struct PreparedPicture
{
    QByteArray bytes;
    QString contentType;
};

// Decodes the picture, scales it down to `fit` (aspect kept), flattens transparency onto white for JPEG and encodes
// it in the format its name says. A file this build cannot decode as a picture throws
// UserError("error.notPicture"); a picture that cannot be encoded again throws std::runtime_error.
PreparedPicture preparePicture(const QString& fileName, const QByteArray& bytes, const PictureFit& fit);
// The same for a file on disk, read at the smaller size where its format allows.
PreparedPicture preparePictureFile(const QString& path, const PictureFit& fit);

} // namespace wb
