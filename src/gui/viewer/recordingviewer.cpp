/*
 * A window that loads up to maxFiles recording files and shows them on one RecordingPlot. Each
 * file is an Entry that owns its RecordingLoader and legend widgets. The loader's signals drive
 * the entry's summary and the shared progress bar, and once a file is loaded they call showTraces,
 * which rebuilds the plot's traces from every ready entry's runs. The plot's viewChanged restarts
 * a single-shot timer whose timeout computes statistics of the first file's samples in view.
 * Exports write the plot image or the visible samples through diskfile::replaceWhole and report
 * the outcome in the status line.
 */
#include "gui/viewer/recordingviewer.h"

#include "core/diskfile.h"
#include "core/recording/recording.h"
#include "core/recording/recordingloader.h"
#include "core/sampling/csvrecorder.h"
#include "gui/viewer/recordingplot.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace {

// A colour belongs to a file, not a position: addFile gives a new file the first colour no open
// file uses, so closing a file frees its colour.
const QColor traceColours[RecordingViewer::maxFiles] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28),
                                                        QColor(0x2c, 0xa0, 0x2c), QColor(0x94, 0x67, 0xbd)};
// Statistics wait until the view has rested this long: a drag moves it many times a second.
constexpr int statsDelayMs = 150;
// These match the order of the alignment box's two items, whose texts retranslate sets by these
// indexes.
enum Alignment { ByClock, ByStart };

// The colour of a file's run of index run out of count: the file's own colour for
// the first, the others spread around the colour wheel from it.
QColor runColour(const QColor &fileColour, int run, int count)
{
    if (run == 0)
        return fileColour;
    // Spreads hues evenly. The first colour has hue 205, so with 4 runs, run 1 gets 295, run 2
    // gets 25 (wrapping past 360) and run 3 gets 115.
    return QColor::fromHsv((fileColour.hsvHue() + run * 360 / count) % 360, fileColour.hsvSaturation(),
                           fileColour.value());
}

} // namespace

QStringList RecordingViewer::localFiles(const QMimeData *mime)
{
    QStringList paths;
    // Only local file URLs count; any other URL is skipped.
    for (const QUrl &url : mime->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

struct RecordingViewer::Entry
{
    RecordingLoader loader;
    QString path;
    QColor colour;
    QWidget *row = nullptr;
    QLabel *summary = nullptr;
    // A file of several sensors: one swatch and title per run.
    QWidget *runsRow = nullptr;
    QToolButton *closeButton = nullptr;
    // Holds a load failure, a cancellation, or the notes showSummary derives for a loaded file;
    // all are gathered in the shared message label.
    QString message;
    // The loader's last reported progress, averaged in showProgress.
    int percent = 0;
    // Set by onLoaded; only ready entries reach the plot and the statistics.
    bool ready = false;
    // Whether to follow new samples; handed to the loader once the first load finishes.
    bool following = false;
};

RecordingViewer::RecordingViewer(QWidget *parent)
    : QWidget(parent, Qt::Window), plotWidget(new RecordingPlot(this)), statsTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("recordingViewer"));
    setAcceptDrops(true);
    resize(1100, 700);
    auto *layout = new QVBoxLayout(this);
    buildControls(layout);
    layout->addWidget(plotWidget, 1);
    auto *readouts = new QHBoxLayout;
    hoverLabel = new QLabel(this);
    markerLabel = new QLabel(this);
    readouts->addWidget(hoverLabel, 1);
    readouts->addWidget(markerLabel);
    layout->addLayout(readouts);
    statsLabel = new QLabel(this);
    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("labViewerStatus"));
    layout->addWidget(statsLabel);
    layout->addWidget(statusLabel);
    // Fixed heights: these lines change many times a second while the mouse moves.
    for (QLabel *label : {hoverLabel, markerLabel, statsLabel, statusLabel})
        label->setFixedHeight(fontMetrics().height() + 4);
    hoverLabel->setObjectName(QStringLiteral("labHover"));
    markerLabel->setObjectName(QStringLiteral("labMarkers"));
    statsLabel->setObjectName(QStringLiteral("labViewStats"));

    statsTimer->setSingleShot(true);
    statsTimer->setInterval(statsDelayMs);
    connect(statsTimer, &QTimer::timeout, this, &RecordingViewer::showStats);
    // Every view change restarts the timer, so statistics run only once the view has rested for
    // statsDelayMs.
    connect(plotWidget, &RecordingPlot::viewChanged, statsTimer, qOverload<>(&QTimer::start));
    connect(plotWidget, &RecordingPlot::hoverChanged, this,
            [this] { hoverLabel->setText(plotWidget->hoverText()); });
    connect(plotWidget, &RecordingPlot::markersChanged, this,
            [this] { markerLabel->setText(plotWidget->markerText()); });
    // retranslate sets every text and also runs showStats, so it comes after all widgets exist.
    retranslate();
}

RecordingViewer::~RecordingViewer()
{
    // The entries are plain heap objects kept in the list; their row widgets are children of this
    // window.
    qDeleteAll(entries);
}

void RecordingViewer::buildControls(QVBoxLayout *layout)
{
    auto *tools = new QHBoxLayout;
    openButton = new QPushButton(this);
    alignBox = new QComboBox(this);
    alignBox->setObjectName(QStringLiteral("cmbAlign"));
    // Two empty items; retranslate gives them their texts at the indexes ByClock and ByStart.
    alignBox->addItems({QString(), QString()});
    allButton = new QPushButton(this);
    imageButton = new QPushButton(this);
    samplesButton = new QPushButton(this);
    samplesButton->setObjectName(QStringLiteral("btnExportSamples"));
    imageButton->setObjectName(QStringLiteral("btnExportImage"));
    for (QWidget *widget : {static_cast<QWidget *>(openButton), static_cast<QWidget *>(alignBox),
                            static_cast<QWidget *>(allButton)})
        tools->addWidget(widget);
    tools->addStretch(1);
    tools->addWidget(imageButton);
    tools->addWidget(samplesButton);
    layout->addLayout(tools);

    legend = new QVBoxLayout;
    layout->addLayout(legend);
    auto *loading = new QHBoxLayout;
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("viewerProgress"));
    progressBar->setRange(0, 100);
    cancelButton = new QPushButton(this);
    cancelButton->setObjectName(QStringLiteral("btnCancelLoading"));
    loading->addWidget(progressBar, 1);
    loading->addWidget(cancelButton);
    layout->addLayout(loading);
    progressBar->hide();
    cancelButton->hide();
    messageLabel = new QLabel(this);
    messageLabel->setObjectName(QStringLiteral("labSkipped"));
    messageLabel->setWordWrap(true);
    messageLabel->hide();
    layout->addWidget(messageLabel);

    connect(openButton, &QPushButton::clicked, this, [this] {
        // The dialog goes through the askPath member rather than QFileDialog directly; nullptr
        // means the chosen filter is not wanted.
        const QString path = askPath(this, pathquestion::Purpose::Open, tr("打开记录"), lastFolder,
                                     tr("CSV 记录 (*.csv);;所有文件 (*)"), nullptr);
        if (!path.isEmpty())
            openFiles({path});
    });
    // Changing the alignment rebuilds every trace with new shifts and label mode; setTraces also
    // clears the markers and shows everything.
    connect(alignBox, qOverload<int>(&QComboBox::currentIndexChanged), this, &RecordingViewer::showTraces);
    connect(allButton, &QPushButton::clicked, plotWidget, &RecordingPlot::showAll);
    connect(cancelButton, &QPushButton::clicked, this, &RecordingViewer::cancelLoading);
    connect(imageButton, &QPushButton::clicked, this, &RecordingViewer::onExportImage);
    connect(samplesButton, &QPushButton::clicked, this, &RecordingViewer::onExportSamples);
}

void RecordingViewer::openFiles(const QStringList &paths)
{
    for (const QString &path : paths)
        addFile(path, false);
}

void RecordingViewer::follow(const QString &path)
{
    // Following replaces everything open, so the followed file is the only one.
    while (!entries.isEmpty())
        removeFile(0);
    addFile(path, true);
}

QStringList RecordingViewer::openPaths() const
{
    QStringList paths;
    for (const Entry *entry : entries)
        paths.append(entry->path);
    return paths;
}

void RecordingViewer::addFile(const QString &path, bool following)
{
    // At the limit the oldest file goes, which also frees its colour for the new one.
    if (entries.size() == maxFiles)
        removeFile(0);
    auto *entry = new Entry;
    // An absolute path, so openPaths and lastFolder do not depend on the working directory.
    entry->path = QFileInfo(path).absoluteFilePath();
    entry->following = following;
    // The first colour no open file has.
    for (const QColor &colour : traceColours) {
        if (std::none_of(entries.begin(), entries.end(), [&](Entry *e) { return e->colour == colour; })) {
            entry->colour = colour;
            break;
        }
    }
    entry->row = new QWidget(this);
    auto *rowLayout = new QHBoxLayout(entry->row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto *swatch = new QLabel(entry->row);
    swatch->setFixedSize(24, 4);
    swatch->setStyleSheet(QStringLiteral("background: %1").arg(entry->colour.name()));
    entry->summary = new QLabel(entry->row);
    entry->summary->setObjectName(QStringLiteral("labRecordingSummary"));
    entry->summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    entry->closeButton = new QToolButton(entry->row);
    entry->closeButton->setText(QStringLiteral("×"));
    entry->closeButton->setToolTip(tr("关闭这个文件"));
    rowLayout->addWidget(swatch);
    rowLayout->addWidget(entry->summary, 1);
    rowLayout->addWidget(entry->closeButton);
    legend->addWidget(entry->row);
    entries.append(entry);
    connect(entry->closeButton, &QToolButton::clicked, this,
            [this, entry] { removeFile(entries.indexOf(entry)); });
    // Connected before load starts, so none of this load's signals can be missed.
    connectLoader(*entry);
    lastFolder = QFileInfo(entry->path).absolutePath();
    showSummary(*entry);
    entry->loader.load(entry->path);
    showProgress();
    // Opening a file brings the window up even when it was hidden.
    if (!isVisible())
        show();
    raise();
}

void RecordingViewer::removeFile(int index)
{
    if (index < 0 || index >= entries.size())
        return;
    // takeAt removes the entry first, so that showTraces below builds the traces without it.
    Entry *entry = entries.takeAt(index);
    // The plot must not keep a pointer to the recording about to go.
    showTraces();
    // runsRow is null for single-run files, and deleting null does nothing.
    delete entry->runsRow;
    delete entry->row;
    delete entry;
    showProgress();
}

void RecordingViewer::connectLoader(Entry &entry)
{
    RecordingLoader *loader = &entry.loader;
    // The lambdas capture the entry by reference. The loader is a member of that entry, so its
    // connections end when the entry is deleted.
    connect(loader, &RecordingLoader::progress, this, [this, &entry](int percent) {
        entry.percent = percent;
        showProgress();
    });
    connect(loader, &RecordingLoader::loaded, this, [this, &entry] { onLoaded(entry); });
    connect(loader, &RecordingLoader::failed, this, [this, &entry](const QString &reason) {
        entry.message = tr("无法读取：%1").arg(reason);
        showSummary(entry);
        showProgress();
    });
    connect(loader, &RecordingLoader::cancelled, this, [this, &entry] {
        entry.message = tr("已取消读取");
        showSummary(entry);
        showProgress();
    });
    // A growing file updates its summary and lets the plot widen to, or repaint, the new samples.
    connect(loader, &RecordingLoader::grew, this, [this, &entry] {
        showSummary(entry);
        plotWidget->tracesGrew();
    });
}

void RecordingViewer::onLoaded(Entry &entry)
{
    entry.ready = true;
    // Following is switched on only after the first full load.
    entry.loader.setFollowing(entry.following);
    showRunLegend(entry);
    showSummary(entry);
    showTraces();
    showProgress();
    emit fileOpened(entry.path);
}

void RecordingViewer::showTraces()
{
    QVector<PlotTrace> traces;
    const bool byStart = alignBox->currentIndex() == ByStart;
    qint64 reference = 0;
    for (const Entry *entry : entries) {
        if (!entry->ready)
            continue;
        // A file of several sensors yields several runs; each becomes its own trace, coloured by
        // runColour.
        const QVector<const Recording *> runs = entry->loader.runs();
        for (int i = 0; i < runs.size(); ++i) {
            const Recording *run = runs[i];
            if (run->isEmpty())
                continue;
            // reference is the start of the first non-empty run. By start, each run is shifted so
            // its own start lands there: a run starting 5000 ms after reference gets shiftMs
            // -5000. By clock, the shift is 0.
            if (traces.isEmpty())
                reference = run->firstTime();
            traces.append({run, byStart ? reference - run->firstTime() : 0,
                           runColour(entry->colour, i, int(runs.size()))});
        }
    }
    // setTraces resets the markers and shows the whole range, so it comes last, after the label
    // mode is set.
    plotWidget->setElapsedLabels(byStart);
    plotWidget->setTraces(traces);
}

// Under the file's row, a swatch and the column's title (the sensor) for each run.
void RecordingViewer::showRunLegend(Entry &entry)
{
    // Rebuilt from scratch on each load, removing any earlier run row.
    delete entry.runsRow;
    entry.runsRow = nullptr;
    const QVector<const Recording *> runs = entry.loader.runs();
    // A single-run file needs no extra row; the file row's swatch already stands for it.
    if (runs.size() < 2)
        return;
    entry.runsRow = new QWidget(this);
    entry.runsRow->setObjectName(QStringLiteral("runLegend"));
    auto *rowLayout = new QHBoxLayout(entry.runsRow);
    rowLayout->setContentsMargins(24, 0, 0, 0);
    for (int i = 0; i < runs.size(); ++i) {
        auto *swatch = new QLabel(entry.runsRow);
        swatch->setFixedSize(16, 4);
        swatch->setStyleSheet(
            QStringLiteral("background: %1").arg(runColour(entry.colour, i, int(runs.size())).name()));
        auto *title = new QLabel(runs[i]->valueTitle, entry.runsRow);
        title->setObjectName(QStringLiteral("labRunTitle"));
        rowLayout->addWidget(swatch);
        rowLayout->addWidget(title);
    }
    rowLayout->addStretch(1);
    // Inserted right below the file's own row in the legend.
    legend->insertWidget(legend->indexOf(entry.row) + 1, entry.runsRow);
}

// "name  1,728,000 个采样 · 24:00:00", what was skipped below the legend.
void RecordingViewer::showSummary(Entry &entry)
{
    const QString name = QFileInfo(entry.path).fileName();
    qsizetype samples = 0;
    qint64 spanMs = 0;
    for (const Recording *run : entry.loader.runs()) {
        // Sample counts add up over the runs, while the duration is the longest run's span.
        samples += run->size();
        spanMs = qMax(spanMs, run->spanMs());
    }
    QString text = name + QStringLiteral("    ");
    if (entry.ready) {
        text += tr("%1 个采样 · %2")
                    .arg(QLocale(QLocale::English).toString(qlonglong(samples)), durationText(spanMs));
        if (entry.loader.isFollowing())
            text += tr("（正在记录，跟随新采样）");
        const SkippedLines skipped = entry.loader.skippedLines();
        // For a ready entry the message is rebuilt on each call, so an earlier note does not
        // linger. Any skipped-line text is appended after the empty-file note.
        entry.message = samples == 0 ? tr("文件中没有可显示的采样") : QString();
        const QString skippedText = skipped.text(entry.loader.maxSamples());
        if (!skippedText.isEmpty())
            entry.message = entry.message.isEmpty() ? skippedText : entry.message + tr("；") + skippedText;
    } else if (entry.message.isEmpty()) {
        text += tr("正在读取…");
    }
    entry.summary->setText(text);
    QStringList messages;
    // The message label shows the notes of all files, one per line, and hides when there are none.
    for (const Entry *e : entries) {
        if (!e->message.isEmpty())
            messages.append(QFileInfo(e->path).fileName() + QStringLiteral("：") + e->message);
    }
    messageLabel->setText(messages.join(QLatin1Char('\n')));
    messageLabel->setVisible(!messages.isEmpty());
}

void RecordingViewer::showProgress()
{
    int loading = 0;
    int percentSum = 0;
    for (const Entry *entry : entries) {
        // Only loads still running with no result count; a failed or cancelled load carries a
        // message and drops out.
        if (entry->loader.isLoading() && !entry->ready && entry->message.isEmpty()) {
            ++loading;
            percentSum += entry->percent;
        }
    }
    progressBar->setVisible(loading > 0);
    cancelButton->setVisible(loading > 0);
    // The average of the running loads' percentages: loads at 40 and 80 show 60.
    if (loading > 0)
        progressBar->setValue(percentSum / loading);
}

void RecordingViewer::cancelLoading()
{
    for (Entry *entry : entries) {
        // Only entries still in their first load are cancelled; a ready, followed file keeps
        // following.
        if (!entry->ready)
            entry->loader.cancel();
    }
}

void RecordingViewer::showStats()
{
    const Entry *first = nullptr;
    // The statistics use the first ready file with a non-empty recording. The index range below
    // comes from trace 0 and is read as indexes into this file's recording.
    for (const Entry *entry : entries) {
        if (entry->ready && !entry->loader.recording().isEmpty()) {
            first = entry;
            break;
        }
    }
    if (!first) {
        statsLabel->clear();
        return;
    }
    const Recording &recording = first->loader.recording();
    const auto [from, to] = plotWidget->indexesInView(0);
    // from >= to means no sample lies in view.
    if (from >= to) {
        statsLabel->setText(tr("图中没有采样"));
        return;
    }
    // Welford's running mean and variance: steady also for large values with small changes.
    double mean = 0;
    double squares = 0;
    for (qsizetype i = from; i < to; ++i) {
        const double delta = recording.valueAt(i) - mean;
        // The mean is divided by the count so far. For samples 2 and 4, the mean goes 2 then 3,
        // and squares goes 0 then 2 * (4 - 3) = 2.
        mean += delta / double(i - from + 1);
        squares += delta * (recording.valueAt(i) - mean);
    }
    const qsizetype count = to - from;
    const ValueSpan span = recording.span(from, to);
    // The sample standard deviation, divided by n - 1; a single sample gives 0. For samples 2 and
    // 4 that is sqrt(2).
    const double deviation = count > 1 ? std::sqrt(squares / double(count - 1)) : 0;
    const int decimals = recording.decimals;
    auto number = [decimals](double value) { return QString::number(value, 'f', decimals); };
    statsLabel->setText(tr("图中 %1 个采样　最小 %2　最大 %3　平均 %4　标准差 %5　峰峰值 %6 %7")
                            .arg(QLocale(QLocale::English).toString(qlonglong(count)), number(span.min),
                                 number(span.max), number(mean), number(deviation),
                                 number(span.max - span.min), recording.unit()));
}

bool RecordingViewer::exportImage(const QString &path)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The widget's current rendering is encoded into memory first, so the file is written in a
    // single call.
    plotWidget->grab().save(&buffer, "PNG");
    QString reason;
    // On failure, reason receives the text shown in the status line.
    const bool saved = diskfile::replaceWhole(path, png, &reason);
    statusLabel->setText(saved ? tr("已导出：%1").arg(QDir::toNativeSeparators(path))
                               : tr("导出失败：%1").arg(reason));
    return saved;
}

// The first recording's samples in view, in the recorder's own format, so that the
// file opens in the viewer again.
bool RecordingViewer::exportSamples(const QString &path)
{
    const Entry *first = entries.isEmpty() ? nullptr : entries.first();
    QByteArray content;
    if (first && first->ready) {
        const Recording &recording = first->loader.recording();
        const QString title = recording.valueTitle.isEmpty() ? QStringLiteral("数值") : recording.valueTitle;
        content = "\xEF\xBB\xBF" + (QStringLiteral("时间,") + title).toUtf8() + '\n';
        // The same range the statistics use: trace 0's indexes in view.
        const auto [from, to] = plotWidget->indexesInView(0);
        for (qsizetype i = from; i < to; ++i) {
            // Each row is the time as sampleTimeText writes it, then the value with the
            // recording's decimals.
            content += sampleTimeText(recording.timeAt(i)).toLatin1() + ',' +
                       QByteArray::number(recording.valueAt(i), 'f', recording.decimals) + '\n';
        }
    }
    // Content stays empty only when the first file is missing or not ready. A view with no samples
    // still writes the header row.
    if (content.isEmpty()) {
        statusLabel->setText(tr("图中没有采样"));
        return false;
    }
    QString reason;
    const bool saved = diskfile::replaceWhole(path, content, &reason);
    statusLabel->setText(saved ? tr("已导出：%1").arg(QDir::toNativeSeparators(path))
                               : tr("导出失败：%1").arg(reason));
    return saved;
}

void RecordingViewer::onExportImage()
{
    // The suggestion is a timestamped name in lastFolder, and .png is added when the answer has no
    // suffix.
    const QString path = pathquestion::askExportPath(askPath, this, tr("导出图片"), lastFolder,
                                                     QStringLiteral("记录"), tr("PNG 图片 (*.png)"));
    if (!path.isEmpty())
        exportImage(path);
}

void RecordingViewer::onExportSamples()
{
    const QString path = pathquestion::askExportPath(askPath, this, tr("导出数据"), lastFolder,
                                                     QStringLiteral("记录"), tr("CSV 表格 (*.csv)"));
    if (!path.isEmpty())
        exportSamples(path);
}

void RecordingViewer::changeEvent(QEvent *event)
{
    // A language change refreshes every text before the base class handles the event.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void RecordingViewer::dragEnterEvent(QDragEnterEvent *event)
{
    // A drag is accepted only when it carries at least one local file.
    if (!localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void RecordingViewer::dropEvent(QDropEvent *event)
{
    openFiles(localFiles(event->mimeData()));
    // The drop is accepted even when no local path was found; openFiles then has nothing to open.
    event->acceptProposedAction();
}

void RecordingViewer::retranslate()
{
    setWindowTitle(tr("记录查看器"));
    openButton->setText(tr("打开记录…"));
    alignBox->setItemText(ByClock, tr("按时钟时间对齐"));
    alignBox->setItemText(ByStart, tr("按开始时间对齐"));
    allButton->setText(tr("显示全部"));
    allButton->setToolTip(tr("滚轮缩放，左键拖动平移，双击显示全部；右键设置标记 A/B，在图外右键清除"));
    imageButton->setText(tr("导出图片…"));
    imageButton->setToolTip(tr("把图中所见保存为 PNG 图片"));
    samplesButton->setText(tr("导出数据…"));
    samplesButton->setToolTip(tr("把第一个文件在图中可见的采样保存为 CSV"));
    cancelButton->setText(tr("取消"));
    // Summaries and the statistics line contain translated text, so they are rebuilt too.
    for (Entry *entry : entries)
        showSummary(*entry);
    markerLabel->setText(plotWidget->markerText());
    showStats();
}
