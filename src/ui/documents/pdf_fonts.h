#pragma once

#include <QFont>
#include <QString>

namespace wb::billingpdf {

// Both faces read from their files for this document and registered while it is drawn, under a family name of
// their own: they are that family's only regular and bold, so the fonts the layout asks for are the ones embedded
// even where the same family is installed or registered by the application too.
// A font file that cannot be read, is no usable font, or a bold that is not of the regular's family throws.
class DocumentFonts
{
public:
    DocumentFonts(const QString& regularFile, const QString& boldFile);
    ~DocumentFonts();
    DocumentFonts(const DocumentFonts&) = delete;
    DocumentFonts& operator=(const DocumentFonts&) = delete;

    QFont font(bool bold, qreal size) const;

private:
    int add(const QByteArray& bytes, const QString& path);
    void release();

    int m_regular = -1;
    int m_bold = -1;
    QString m_family;
};

} // namespace wb::billingpdf
