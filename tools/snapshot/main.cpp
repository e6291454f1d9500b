// wb_snapshot: renders the registered screens and widgets to PNG, once per theme (and language).
//
//   wb_snapshot --out DIR [--only NAME] [--scale N] [--lang ru,en,ja] [--list]
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "controls_snapshots.h"
#include "snapshot_registry.h"
#include "theme_sampler.h"

#include "ui/style/brand.h"
#include "ui/style/theme.h"
#include "l10n/l10n_context.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTextStream>
#include <QVBoxLayout>

#include <memory>

using namespace wb;

namespace {

// A widget on a page-coloured backdrop with a margin, so it is judged against what it will sit on.
QWidget* onPage(QWidget* content, int margin = 16)
{
    // The page owns its layout and, through it, the content. Auto-fill makes the page paint its
    // palette's background role, so the capture shows the themed page behind the widget instead of
    // transparent pixels.
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(margin, margin, margin, margin);
    l->addWidget(content);
    return page;
}

// Fills the shared registry that both --list and the render loop walk. An empty third field means
// there is no render step, so renderEntry sizes and grabs the widget itself.
void registerBuiltIns()
{
    snapshot::add({QStringLiteral("brand_logo"), [] { return onPage(new BrandLogo(32, 24)); }, {}});
    snapshot::add({QStringLiteral("brand_marks"),
                   [] {
                       auto* page = new QWidget;
                       page->setAutoFillBackground(true);
                       auto* row = new QHBoxLayout(page);
                       row->setContentsMargins(16, 16, 16, 16);
                       row->setSpacing(16);
                       // One mark per size on one row, all bottom-aligned with the wordmark, so
                       // the sizes can be compared side by side.
                       for (qreal s : {16.0, 24.0, 32.0, 56.0, 64.0, 128.0})
                           row->addWidget(new BrandMark(s), 0, Qt::AlignBottom);
                       row->addWidget(new BrandWordmark(40), 0, Qt::AlignBottom);
                       return page;
                   },
                   {}});
    // The theme sampler brings its own render step in place of the default grab.
    snapshot::add({QStringLiteral("theme_sampler"), snapshot::buildThemeSampler, snapshot::renderThemeSampler});
    snapshot::registerControlSnapshots();
    // The hook is installed only when none exists yet, so a hook that was set earlier is kept.
    if (!snapshot::languageHook)
        snapshot::languageHook = [](const QString& language) { L10nContext::instance().setLanguage(language); };
}

// Each call builds a fresh widget, and the unique_ptr deletes it when the function returns, so a
// render step must not keep the pointer. Without a render step, the widget is shrunk to its size
// hint and polished, so the current theme's style is applied before grab paints it.
QImage renderEntry(const snapshot::Entry& entry)
{
    std::unique_ptr<QWidget> widget(entry.build());
    if (entry.render)
        return entry.render(widget.get());
    widget->adjustSize();
    widget->ensurePolished();
    return widget->grab().toImage();
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform is used only when the caller has not chosen one, so the tool runs
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The scale must be known before the application exists.
    for (int i = 1; i + 1 < argc; ++i) {
        // QT_SCALE_FACTOR is read when QApplication is constructed, so argv is scanned by hand
        // before that point. The loop bound makes sure a value follows the flag. The parsed scale
        // option below is only added so that the parser accepts it.
        if (QByteArray(argv[i]) == "--scale")
            qputenv("QT_SCALE_FACTOR", argv[i + 1]);
    }
    QApplication app(argc, argv);

    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Renders Workbloom screens and widgets to PNG files."));
    cli.addHelpOption();
    // Without --out, files go to a "snapshots" directory relative to the working directory.
    QCommandLineOption out(QStringLiteral("out"), QStringLiteral("Directory for the PNG files."), QStringLiteral("DIR"),
                           QStringLiteral("snapshots"));
    QCommandLineOption only(QStringLiteral("only"), QStringLiteral("Render only this entry."), QStringLiteral("NAME"));
    QCommandLineOption scale(QStringLiteral("scale"), QStringLiteral("Device pixel ratio."), QStringLiteral("N"));
    QCommandLineOption langs(QStringLiteral("lang"), QStringLiteral("Comma-separated languages (needs translations)."),
                             QStringLiteral("CODES"));
    QCommandLineOption list(QStringLiteral("list"), QStringLiteral("List the entries and exit."));
    cli.addOptions({out, only, scale, langs, list});
    // process() handles --help, and it exits on unknown options or on a missing option value.
    cli.process(app);

    registerBuiltIns();
    if (!snapshot::languageHook)
        snapshot::languageHook = [](const QString& language) { L10nContext::instance().setLanguage(language); };
    QTextStream console(stdout);
    if (cli.isSet(list)) {
        for (const auto& e : snapshot::registry())
            console << e.name << '\n';
        return 0;
    }

    const QString dir = cli.value(out);
    // mkpath also succeeds when the directory already exists.
    if (!QDir().mkpath(dir)) {
        console << "cannot create " << dir << '\n';
        return 1;
    }
    // SkipEmptyParts drops empty items, so "ru,,en" gives two languages and an absent option gives
    // an empty list.
    QStringList languages = cli.value(langs).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const bool perLanguage = !languages.isEmpty();
    // A single empty placeholder lets the outer loop run once, with no hook call and no language
    // part in the file names.
    if (!perLanguage)
        languages << QString();

    int written = 0;
    for (const QString& language : languages) {
        if (perLanguage && snapshot::languageHook)
            snapshot::languageHook(language);
        for (Brightness b : {Brightness::light, Brightness::dark}) {
            // The theme is applied to the whole application before any entry of this pass is
            // built, so every widget picks it up.
            applyTheme(app, b);
            const QString themeName = b == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
            for (const auto& entry : snapshot::registry()) {
                // The filter matches exact names only. A name that matches nothing leaves written
                // at zero.
                if (cli.isSet(only) && entry.name != cli.value(only))
                    continue;
                const QImage image = renderEntry(entry);
                // For example, entry "brand_logo" rendered with --lang ru in the dark theme gives
                // "brand_logo-ru-dark.png", and without --lang it gives "brand_logo-dark.png".
                QString file = entry.name;
                if (perLanguage)
                    file += QLatin1Char('-') + language;
                file += QLatin1Char('-') + themeName + QStringLiteral(".png");
                const QString path = QDir(dir).filePath(file);
                // The first failed write ends the run with status 1, and files written before it
                // stay on disk.
                if (!image.save(path)) {
                    console << "cannot write " << path << '\n';
                    return 1;
                }
                console << path << '\n';
                ++written;
            }
        }
    }
    // This also catches an empty registry.
    if (written == 0) {
        console << "nothing matched\n";
        return 1;
    }
    return 0;
}
