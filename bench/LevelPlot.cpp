// Draws the main window's translucency level over time, as vornal_probe
// read it from outside, against the ideal: the fade-in on the left, the
// fade-out after SIGTERM on the right.
//
//   vornal_level_plot OUT.png SAMPLES...
//
// The first samples file is drawn strong, the others faint behind it.

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

struct Point {
    double ms;
    int level;
};

struct Run {
    QList<Point> fadeIn;  // ms from the first level above 0
    QList<Point> fadeOut; // ms from SIGTERM
};

// Reads lines of the form "time_ns level in" or "time_ns level out" plus a "# term_ns N" line, all
// counted from the same zero. Returns false when the file cannot be read, no fade-in level is
// above 0 or the term line is missing; run is left untouched then.
bool load(const QString &path, Run &run)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QList<std::pair<qint64, int>> in;
    QList<std::pair<qint64, int>> out;
    qint64 term = -1;
    QTextStream stream(&file);
    while (!stream.atEnd()) {
        const QStringList f = stream.readLine().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.size() == 3 && f[0] == QLatin1String("#") && f[1] == QLatin1String("term_ns"))
            term = f[2].toLongLong();
        else if (f.size() == 3 && !f[0].startsWith(QLatin1Char('#')))
            (f[2] == QLatin1String("in") ? in : out).append({f[0].toLongLong(), f[1].toInt()});
    }
    // Leading samples at level 0 are dropped, so 0 ms is the moment the level first rose above 0.
    const auto first = std::find_if(in.begin(), in.end(), [](const auto &s) { return s.second > 0; });
    if (first == in.end() || term < 0)
        return false;
    const qint64 start = first->first;
    run.fadeIn.append({0.0, 0});
    for (auto it = first; it != in.end(); ++it)
        run.fadeIn.append({static_cast<double>(it->first - start) / 1e6, it->second});
    // The window still has its last fade-in level when the signal comes, so the curve starts
    // there. This point also keeps fadeOut from being empty, which main() relies on when it calls
    // last().
    run.fadeOut.append({0.0, in.last().second});
    for (const auto &s : out)
        run.fadeOut.append({static_cast<double>(s.first - term) / 1e6, s.second});
    return true;
}

// Picks a tick distance of 1, 2, 5 or 10 times a power of ten that splits the span into at most
// about six parts. For 300, raw is 50, magnitude is 10, and 5 * 10 gives 50. The span must be
// above 0 for the logarithm.
double niceStep(double span)
{
    const double raw = span / 6;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * magnitude)
            return m * magnitude;
    return 10 * magnitude;
}

// One chart: the constructor draws titles, grid and frame, then steps() and legend() draw over
// them, so what is called later lies on top. It keeps only a reference to the painter, which must
// outlive its use.
class Panel {
public:
    Panel(QPainter &p, QRect area, double xMax, const QString &title, const QString &xLabel)
        : m_p(p)
        , m_plot(area.adjusted(60, 40, -20, -50))
        , m_xMax(xMax)
    {
        m_p.setPen(Qt::black);
        QFont bold = m_p.font();
        bold.setBold(true);
        m_p.save();
        m_p.setFont(bold);
        m_p.drawText(QRect(area.left(), area.top() + 8, area.width(), 24), Qt::AlignCenter, title);
        m_p.restore();
        m_p.drawText(QRect(m_plot.left(), m_plot.bottom() + 26, m_plot.width(), 20), Qt::AlignCenter, xLabel);
        m_p.save();
        m_p.translate(area.left() + 14, m_plot.center().y());
        m_p.rotate(-90);
        m_p.drawText(QRect(-100, -10, 200, 20), Qt::AlignCenter, QStringLiteral("level (0-255)"));
        m_p.restore();

        const double xStep = niceStep(xMax);
        for (int i = 0; i * xStep <= xMax + 1e-9; ++i) {
            const double x = i * xStep;
            grid(QPointF(toX(x), m_plot.top()), QPointF(toX(x), m_plot.bottom()), QString::number(x),
                 QRectF(toX(x) - 30, m_plot.bottom() + 4, 60, 18), Qt::AlignCenter);
        }
        for (int y = 0; y <= 240; y += 40)
            grid(QPointF(m_plot.left(), toY(y)), QPointF(m_plot.right(), toY(y)), QString::number(y),
                 QRectF(m_plot.left() - 48, toY(y) - 9, 42, 18), Qt::AlignRight | Qt::AlignVCenter);
        m_p.setPen(QPen(Qt::black, 1));
        m_p.drawRect(m_plot);
    }

    // Held from each sample to the next, as the level is.
    void steps(const QList<Point> &points, const QPen &pen)
    {
        QPainterPath path;
        for (qsizetype i = 0; i < points.size(); ++i) {
            const QPointF at(toX(points[i].ms), toY(points[i].level));
            if (i == 0)
                path.moveTo(at);
            else
                path.lineTo(toX(points[i].ms), path.currentPosition().y());
            path.lineTo(at);
        }
        m_p.save();
        // The clip keeps samples later than xMax from running out into the neighbouring chart.
        m_p.setClipRect(m_plot);
        m_p.setPen(pen);
        m_p.setBrush(Qt::NoBrush);
        m_p.drawPath(path);
        m_p.restore();
    }

    // Rows count from the top, or from the bottom when negative.
    void legend(int row, const QPen &pen, const QString &text)
    {
        // With three rows at the bottom, -3 lands 52 pixels above the edge, -2 at 34 and -1 at 16,
        // so rows read downwards in both cases.
        const double y = row >= 0 ? m_plot.top() + 16 + 18 * row : m_plot.bottom() - 16 + 18 * (row + 1);
        const double x = m_plot.right() - 290;
        m_p.save();
        m_p.setPen(pen);
        m_p.drawLine(QPointF(x, y), QPointF(x + 30, y));
        m_p.setPen(Qt::black);
        m_p.drawText(QRectF(x + 36, y - 9, 250, 18), Qt::AlignLeft | Qt::AlignVCenter, text);
        m_p.restore();
    }

private:
    double toX(double ms) const { return m_plot.left() + ms / m_xMax * m_plot.width(); }
    // Screen y grows downwards, so the level is taken off the bottom edge: 0 lies on it and 255 a
    // full plot height above.
    double toY(double level) const { return m_plot.bottom() - level / 255.0 * m_plot.height(); }

    void grid(QPointF from, QPointF to, const QString &label, QRectF labelRect, int align)
    {
        m_p.setPen(QPen(QColor(225, 225, 225), 1));
        m_p.drawLine(from, to);
        m_p.setPen(Qt::black);
        m_p.drawText(labelRect, align, label);
    }

    QPainter &m_p;
    QRect m_plot;
    double m_xMax;
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: vornal_level_plot OUT.png SAMPLES...\n");
        return 2;
    }
    // A picture file needs no display, so the offscreen platform is used unless the caller chose
    // one; it must be set before the application object is made.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QList<Run> runs;
    for (int i = 2; i < argc; ++i) {
        Run run;
        if (load(QString::fromLocal8Bit(argv[i]), run))
            runs.append(run);
        else
            std::fprintf(stderr, "vornal_level_plot: no fade in %s\n", argv[i]);
    }
    if (runs.isEmpty())
        return 1;

    // Starting from 1 keeps the span above 0 for niceStep() even when no run has a fade-out
    // sample.
    double outSpan = 1;
    for (const Run &r : runs)
        outSpan = std::max(outSpan, r.fadeOut.last().ms);
    // Leaves a tenth of room and rounds up to a whole tick: for 480 ms the step is 100, 528 / 100
    // rounds up to 6, and the axis ends at 600.
    outSpan = std::ceil(outSpan * 1.1 / niceStep(outSpan)) * niceStep(outSpan);

    QImage image(1200, 520, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    p.setFont(font);

    const QPen ideal(QColor(200, 40, 40), 1.5, Qt::DashLine);
    const QPen measured(QColor(20, 80, 200), 2);
    const QPen faint(QColor(20, 80, 200, 60), 1);

    Panel in(p, QRect(0, 0, 600, 520), 300, QStringLiteral("Fade-in at start"),
             QStringLiteral("ms since the first level above 0"));
    QList<Point> staircase;
    // Tick 0 gives level 5 at 0 ms and tick 47 gives 240 at 235 ms; the point added after the loop
    // holds that level to the axis end.
    for (int tick = 0; tick < 48; ++tick)
        staircase.append({tick * 5.0, 5 * (tick + 1)});
    staircase.append({300.0, 240});
    // Backwards, so run 0, the first file that loaded, is drawn last and covers the faint ones.
    for (qsizetype i = runs.size() - 1; i >= 0; --i)
        in.steps(runs[i].fadeIn, i == 0 ? measured : faint);
    in.steps(staircase, ideal);
    const int rows = runs.size() > 1 ? 3 : 2;
    in.legend(-rows, measured, QStringLiteral("measured, read back from X"));
    in.legend(-rows + 1, ideal, QStringLiteral("ideal: +5 every 5 ms, up to 240"));
    if (runs.size() > 1)
        in.legend(-rows + 2, faint, QStringLiteral("the other %1 runs").arg(runs.size() - 1));

    Panel out(p, QRect(600, 0, 600, 520), outSpan, QStringLiteral("Fade-out after SIGTERM"),
              QStringLiteral("ms since SIGTERM"));
    for (qsizetype i = runs.size() - 1; i >= 0; --i)
        out.steps(runs[i].fadeOut, i == 0 ? measured : faint);
    // 241 steps with nothing between them but handling events: the ideal is
    // an even descent; drawn over the span the first run took.
    const QList<Point> &first = runs.first().fadeOut;
    // The descent starts at the first level below 240, not at the signal, so the program's delay
    // in reacting is left out of the ideal.
    const auto start = std::find_if(first.begin(), first.end(), [](const Point &s) { return s.level < 240; });
    if (start != first.end()) {
        QList<Point> even;
        const double t0 = start->ms;
        const double t1 = first.last().ms;
        // Level 239 falls on t0 and 0 on t1. With t0 = 10 and t1 = 488 each level lasts 2 ms, so
        // 238 comes at 12.
        for (int level = 239; level >= 0; --level)
            even.append({t0 + (t1 - t0) * (239 - level) / 239.0, level});
        out.steps(even, ideal);
    }
    out.legend(0, measured, QStringLiteral("measured, server clock (1 ms steps)"));
    out.legend(1, ideal, QStringLiteral("ideal: 239 to 0 in even steps"));
    if (runs.size() > 1)
        out.legend(2, faint, QStringLiteral("the other %1 runs").arg(runs.size() - 1));
    p.end();

    if (!image.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "vornal_level_plot: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
