/*
 * Tests for pictureMediaType, preparePicture and preparePictureFile, using pictures encoded in
 * memory by small helpers. A table of cases runs through preparePicture, and each call is sorted
 * by how it ended: a UserError counts as a refusal, a std::runtime_error counts as not encoded,
 * and otherwise the prepared bytes are either compared exactly or decoded and measured.
 * PictureFit::box bounds both sides, while PictureFit::width bounds only the width and, when the
 * picture is narrow enough, passes the picked bytes through as they are. The content type always
 * follows the file name, not the bytes.
 */
#include "ui/kit/picked_image.h"

#include "models/errors.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

using namespace wb;

namespace picked_image_test {

// Encodes into a QByteArray through a QBuffer. A failed save is recorded as a test failure, but
// whatever bytes were written are still returned.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

// A solid RGB32 picture, with no alpha, so flattening cannot change it.
QByteArray opaque(int width, int height, const char* format = "png")
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0x33, 0x99, 0xcc));
    return encoded(image, format);
}

// Every pixel is fully transparent, to show how each format treats alpha.
QByteArray transparent(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return encoded(image, "png");
}

// Asks Qt's image plugins whether this build can write webp. The webp case's expected outcome
// depends on the answer.
bool writesWebp()
{
    return QImageWriter::supportedImageFormats().contains("webp");
}

enum class Outcome
{
    reencoded, // decoded again from the bytes made, at `size`
    unchanged, // the very bytes picked
    notPicture,
    notEncoded,
};

// contentType is compared for the unchanged and reencoded outcomes. size is compared only for
// reencoded ones.
struct Case
{
    const char* name;
    const char* fileName;
    QByteArray bytes;
    PictureFit fit;
    Outcome outcome;
    QString contentType;
    QSize size;
};

} // namespace picked_image_test

using namespace picked_image_test;

TEST(PictureMediaType, FollowsTheLowerCasedName)
{
    // The type comes from the last extension, lower-cased. Anything other than png or webp,
    // including gif, a bare "png" with no dot, or ".png.bmp", gives jpeg.
    EXPECT_EQ(pictureMediaType(u"/home/a/ME.PNG"_qs), u"image/png"_qs);
    EXPECT_EQ(pictureMediaType(u"me.png"_qs), u"image/png"_qs);
    EXPECT_EQ(pictureMediaType(u"me.WebP"_qs), u"image/webp"_qs);
    EXPECT_EQ(pictureMediaType(u"me.jpg"_qs), u"image/jpeg"_qs);
    EXPECT_EQ(pictureMediaType(u"me.gif"_qs), u"image/jpeg"_qs);
    EXPECT_EQ(pictureMediaType(u"png"_qs), u"image/jpeg"_qs);
    EXPECT_EQ(pictureMediaType(u"me.png.bmp"_qs), u"image/jpeg"_qs);
}

TEST(PreparePicture, NamesScalesFlattensAndFailsTheSameWayForEveryFit)
{
    // The box keeps the aspect ratio within 1024 on both sides: 2000x1000 becomes 1024x512 and
    // 512x2048 becomes 256x1024. The width rule scales only wider pictures: 2400x60 becomes
    // 1600x40, and 1601x2000 becomes 1600x1999 because 2000 × 1600 / 1601 ≈ 1998.75 is rounded.
    const PictureFit avatar = PictureFit::box(1024);
    const PictureFit ad = PictureFit::width(1600);
    // Exactly at the 1600 limit, which still counts as narrow enough to go unchanged.
    const QByteArray narrow = opaque(1600, 30);
    // These are PNG bytes; only the ".webp" name makes them webp. Unchanged under the width rule,
    // they go out as the picked bytes labelled image/webp.
    const QByteArray webp = opaque(40, 30);
    const Case cases[] = {
        {"a small png keeps its size",
         "me.png",
         opaque(300, 200),
         avatar,
         Outcome::reencoded,
         u"image/png"_qs,
         {300, 200}},
        {"a wide jpg fits the box",
         "me.jpg",
         opaque(2000, 1000, "jpeg"),
         avatar,
         Outcome::reencoded,
         u"image/jpeg"_qs,
         {1024, 512}},
        {"a tall jpeg fits the box",
         "me.JPEG",
         opaque(512, 2048),
         avatar,
         Outcome::reencoded,
         u"image/jpeg"_qs,
         {256, 1024}},
        {"another name is sent as jpeg",
         "me.gif",
         opaque(64, 48),
         avatar,
         Outcome::reencoded,
         u"image/jpeg"_qs,
         {64, 48}},
        {"a webp is encoded as webp where this build can",
         "me.webp",
         webp,
         avatar,
         writesWebp() ? Outcome::reencoded : Outcome::notEncoded,
         u"image/webp"_qs,
         {40, 30}},
        {"a picture too wide for the ad is scaled to its width",
         "wide.png",
         opaque(2400, 60),
         ad,
         Outcome::reencoded,
         u"image/png"_qs,
         {1600, 40}},
        {"the width rule leaves the height alone",
         "tall.jpg",
         opaque(1601, 2000),
         ad,
         Outcome::reencoded,
         u"image/jpeg"_qs,
         {1600, 1999}},
        {"an ad picture narrow enough goes as it came",
         "narrow.png",
         narrow,
         ad,
         Outcome::unchanged,
         u"image/png"_qs,
         {1600, 30}},
        {"so does a webp one", "small.webp", webp, ad, Outcome::unchanged, u"image/webp"_qs, {40, 30}},
        {"text is no avatar",
         "notes.png",
         QByteArray("just some text, no picture at all"),
         avatar,
         Outcome::notPicture,
         {},
         {}},
        {"text is no ad picture either",
         "notes.png",
         QByteArray("just some text, no picture at all"),
         ad,
         Outcome::notPicture,
         {},
         {}},
        {"nothing at all is no picture", "empty.jpg", QByteArray(), ad, Outcome::notPicture, {}, {}},
        {"a cut-off picture is no picture", "cut.png", opaque(300, 200).left(40), avatar, Outcome::notPicture, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<PreparedPicture> prepared;
        std::optional<QString> refusal;
        bool notEncoded = false;
        try {
            prepared = preparePicture(QString::fromLatin1(c.fileName), c.bytes, c.fit);
        } catch (const UserError& e) {
            refusal = e.key();
        } catch (const std::runtime_error&) {
            notEncoded = true;
        }
        // Neither failing outcome has a prepared value, so both continue past the content type
        // check.
        switch (c.outcome) {
        case Outcome::notPicture:
            EXPECT_EQ(refusal, u"error.notPicture"_qs);
            continue;
        case Outcome::notEncoded:
            EXPECT_TRUE(notEncoded);
            continue;
        case Outcome::unchanged:
            ASSERT_TRUE(prepared);
            EXPECT_EQ(prepared->bytes, c.bytes);
            break;
        case Outcome::reencoded: {
            ASSERT_TRUE(prepared);
            QImage decoded;
            // The format is detected from the bytes, so this also shows that what was produced is
            // a readable picture.
            ASSERT_TRUE(decoded.loadFromData(prepared->bytes));
            EXPECT_EQ(decoded.size(), c.size);
            break;
        }
        }
        // Reached only by the unchanged and reencoded outcomes, where prepared holds a value.
        EXPECT_EQ(prepared->contentType, c.contentType);
    }
}

TEST(PreparePicture, TransparencyTurnsWhiteInAJpegAndStaysInAPng)
{
    for (const PictureFit& fit : {PictureFit::box(1024), PictureFit::width(1600)}) {
        // The trace labels the fit by whether it sets a maximum height.
        SCOPED_TRACE(fit.maxHeight ? "box" : "width");
        // Wide enough that the width rule, too, encodes it again.
        const QByteArray clear = transparent(3200, 20);
        QImage jpeg;
        ASSERT_TRUE(jpeg.loadFromData(preparePicture(u"clear.jpg"_qs, clear, fit).bytes, "jpeg"));
        // JPEG has no alpha, so the transparent pixels must come out flattened to white. The
        // centre pixel is sampled.
        EXPECT_EQ(jpeg.pixelColor(jpeg.width() / 2, jpeg.height() / 2), QColor(Qt::white));
        QImage png;
        ASSERT_TRUE(png.loadFromData(preparePicture(u"clear.png"_qs, clear, fit).bytes, "png"));
        // PNG keeps the alpha, so the centre pixel stays fully transparent.
        EXPECT_EQ(png.pixelColor(png.width() / 2, png.height() / 2).alpha(), 0);
    }
}

TEST(PreparePicture, AFileOnDiskFollowsTheSameRules)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    };
    // The upper-case "Big.PNG" still gives image/png, and 3000x1500 fits the box as 1024x512.
    const PreparedPicture big = preparePictureFile(write("Big.PNG", opaque(3000, 1500)), PictureFit::box(1024));
    EXPECT_EQ(big.contentType, u"image/png"_qs);
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(big.bytes, "png"));
    EXPECT_EQ(decoded.size(), QSize(1024, 512));

    const QByteArray narrow = opaque(200, 100);
    EXPECT_EQ(preparePictureFile(write("narrow.png", narrow), PictureFit::width(1600)).bytes, narrow);

    for (const PictureFit& fit : {PictureFit::box(1024), PictureFit::width(1600)}) {
        try {
            // The text is written under a picture name, and both fits must refuse it with the same
            // key.
            preparePictureFile(write("notes.jpg", "no picture"), fit);
            ADD_FAILURE() << "a text file was taken for a picture";
        } catch (const UserError& e) {
            EXPECT_EQ(e.key(), u"error.notPicture"_qs);
        }
    }
    try {
        // A file that does not exist is refused with the same user-facing key as one that is not a
        // picture.
        preparePictureFile(dir.filePath(u"missing.png"_qs), PictureFit::box(1024));
        ADD_FAILURE() << "a missing file was taken for a picture";
    } catch (const UserError& e) {
        EXPECT_EQ(e.key(), u"error.notPicture"_qs);
    }
}
