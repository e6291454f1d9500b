#pragma once

#include "models/documents.h"

#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPaintDevice;

namespace wb::billingpdf {

class DocumentFonts;

// A4 portrait in points; the painter works in points (72 dpi).
inline constexpr qreal kPageWidth = 595.28;
inline constexpr qreal kPageHeight = 841.89;

// The document's content is a column of bands (a paragraph, the parties row, a table row, ...), each placed on a
// page whole or, when it must be, cut between two lines of text.
struct Band
{
    qreal height = 0;
    qreal gapBefore = 0;
    // Moved whole to the next page when it does not fit; cut only when it is taller than a page.
    bool keepTogether = true;
    // A table row: the table's header row opens every page the table is continued on.
    const Band* header = nullptr;
    std::vector<qreal> cuts;
    // Paints the part [from, to) of the band with its `from` at page height `top`.
    std::function<void(QPainter&, qreal top, qreal from, qreal to)> paint;
};

// A document laid out: its bands from top to bottom, and the header row of its items table, which the bands of
// the rows point to. The flow places that row above the rows on every page the table is on.
struct DocumentBands
{
    std::vector<std::unique_ptr<Band>> bands;
    std::unique_ptr<Band> tableHeader;
};

// The texts are laid out for `device`, the one the bands are painted on.
DocumentBands layOutDocument(const BillingDocumentData& doc, const DocumentFonts& fonts, QPaintDevice* device);

struct Slice
{
    const Band* band;
    qreal top;
    qreal from;
    qreal to;
};

using Pages = std::vector<std::vector<Slice>>;

// Places the bands on pages. A band that does not fit the rest of a page goes whole to the next one (a table row
// with the header row above it); only a band taller than a whole page is cut, between two lines. Paragraphs are
// cut between lines wherever a page ends. A gap that would open a page is dropped.
Pages flow(const std::vector<std::unique_ptr<Band>>& bands);

} // namespace wb::billingpdf
