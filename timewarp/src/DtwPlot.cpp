/*
 * Turns a dynamic time warping trace into pictures. Scale helpers map frame counts and distances
 * onto a canvas's user coordinates, and a palette maps each cell distance to one of eight colour
 * levels. Draw3DSurface projects the cost grid into an oblique view and draws it one test frame at
 * a time through a Horizon. The Horizon keeps, per pixel column, the y drawn so far, so a line is
 * plotted only where it reaches that level. As each cell is drawn, a cell that is the next
 * warping-path point has its projected position and visibility stored in a ProjectedPath for the
 * animation to replay.
 */
#include "timewarp/DtwPlot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace talvor::timewarp {

UserScale trackScale(const DtwFeatureName& feature, int count)
{
    // Frame 1 sits half a unit inside the left edge of 0.5. The count is raised to at least 1 so
    // an empty track still has a nonzero width: a count of 0 gives {0.5, top, 1, -height}.
    return {0.5, double(feature.top), double(std::max(count, 1)), -double(feature.height)};
}

UserScale gridScale(int N, int M)
{
    // Both axes span the larger frame count so cells are square. For example, N 40 and M 25 give S
    // 40 and the scale {0.5, 40.5, 40, -40}, with cell (i, j) centred on integer coordinates. The
    // 1 keeps S positive for an empty trace.
    const int S = std::max({N, M, 1});
    return {0.5, double(S) + 0.5, double(S), -double(S)};
}

UserScale barScale(double pairDistance)
{
    // The 0.001 keeps the width positive when the pair distance is 0.
    return {0.0, 1.0, pairDistance + 0.001, -1.0};
}

Palette MakePalette(int brightness)
{
    // Each of the eight base colours has brightness added to every channel, clamped to 0..255. The
    // result is packed with the first value in the low byte, the second in the next and the third
    // above them; canvasImage unpacks in the same order.
    static constexpr int base[8][3] = {{39, 150, 0},    {103, 174, 71}, {135, 174, 103}, {198, 198, 134},
                                       {167, 150, 71},  {167, 110, 7},  {151, 87, 0},    {87, 54, 0}};
    Palette p{};
    for (int k = 0; k < 8; ++k) {
        auto part = [&](int c) { return std::uint32_t(std::clamp(base[k][c] + brightness, 0, 255)); };
        p[std::size_t(k)] = part(0) | (part(1) << 8) | (part(2) << 16);
    }
    return p;
}

// Gives level floor(d / colourStep) within 0..7. With colourStep 2.5, d 6 gives q 2.4 and level 2,
// while d 20 gives q 8 and is capped at 7. A non-finite d or step gives 7, a zero or negative step
// gives 0, and a negative q is raised to 0.
int paletteLevel(float d, float colourStep)
{
    if (!std::isfinite(d) || !std::isfinite(colourStep))
        return 7;
    if (!(colourStep > 0.0f))
        return 0;
    const double q = double(d) / double(colourStep);
    // The cap is tested before the int conversion, so a huge ratio never reaches it.
    if (!(q < 7.0))
        return 7;
    return std::max(0, int(std::floor(q)));
}

// Only the Itakura and general methods have a band. For any other method out is left untouched and
// false tells the caller to draw no edges.
bool bandEdges(char method, int i, int N, int M, int range, Band* out)
{
    if (method != kMethodItakura && method != kMethodGeneral)
        return false;
    *out = WarpBand(method, i, N, M, range);
    return true;
}

// Builds the projection for a P by P picture. a and c are the x steps along the test and reference
// axes, b and e the y steps, and h turns a distance into height. Each grid step is 1/S of these,
// so the longer word spans the picture. Angles in degrees are turned into radians.
Projection3D Projection3D::make(int P, int N, int M, int rotation, int elevation, float maximum)
{
    Projection3D p;
    p.P = P;
    p.S = std::max({N, M, 1});
    const double theta = rotation * 3.14159 / 180.0;
    const double phi = elevation * 3.14159 / 180.0;
    p.a = 0.7 * P * std::cos(theta);
    p.b = 0.5 * P * std::sin(phi) * std::sin(theta);
    p.c = 0.7 * P * std::sin(theta);
    p.e = 0.5 * P * std::sin(phi) * std::cos(theta);
    // A zero, negative or non-finite maximum gives h 0, so the surface lies flat instead of being
    // divided by zero.
    p.h = maximum > 0.0f && std::isfinite(maximum) ? 0.5 * P * std::cos(phi) / double(maximum) : 0.0;
    // Centres the grid's horizontal extent. With P 400 and rotation 0, a is 280 and c is 0, so x0
    // is 60.
    p.x0 = int(std::floor((P - p.a - p.c) / 2.0 + p.c));
    p.y0 = int(std::floor(0.15 * P));
    return p;
}

int Projection3D::x(int i, int j) const
{
    return int(std::floor(x0 + (i - 1) * a / S - (j - 1) * c / S));
}

double Projection3D::ground(int i, int j) const
{
    return y0 + (i - 1) * b / S + (j - 1) * e / S;
}

// The height is the cell's ground line plus its distance times h. Finite values are clamped to
// ±1e6 so the int conversion cannot overflow.
int Projection3D::top(int i, int j, float d) const
{
    const double v = h * double(d) + ground(i, j);
    if (!std::isfinite(v))
        return P;  // a forbidden cell stands as high as the picture
    return int(std::floor(std::clamp(v, -1.0e6, 1.0e6)));
}

// Steps along the longer axis one pixel at a time and rounds the other coordinate. A point is
// plotted only when its y is at or above the column's stored value, which it then replaces, so
// earlier lines hide what falls behind them. The first point outside columns 0..width-1 ends the
// line.
void Horizon::drawLine(Canvas& canvas, int x0, int y0, int x1, int y1, std::uint32_t color)
{
    const int dx = x1 - x0;
    const int dy = y1 - y0;
    const int n = std::max(std::abs(dx), std::abs(dy));
    for (int t = 0; t <= n; ++t) {
        int x, y;
        if (n == 0) {
            x = x0;
            y = y0;
        } else if (std::abs(dx) >= std::abs(dy)) {
            x = x0 + (dx > 0 ? t : -t);
            y = int(std::floor(y0 + double(dy) * t / n + 0.5));
        } else {
            y = y0 + (dy > 0 ? t : -t);
            x = int(std::floor(x0 + double(dx) * t / n + 0.5));
        }
        if (x < 0 || x >= width())
            return;
        if (y >= m_height[std::size_t(x)]) {
            canvas.setPixel(canvas.toPixelX(x), canvas.toPixelY(y), color);
            m_height[std::size_t(x)] = y;
        }
    }
}

void Draw3DSurface(Canvas& canvas, const DtwTrace& t, const Palette& palette, float colourStep, int rotation,
                   int elevation, ProjectedPath* path)
{
    const int N = t.N;
    const int M = t.M;
    const int P = canvas.width();
    // The scale maps user units one to one onto a P by P square, so projected coordinates are used
    // as they are.
    canvas.setScale({0.0, double(P), double(P), -double(P)});
    *path = ProjectedPath{};
    if (N < 1 || M < 1)
        return;
    const Projection3D v = Projection3D::make(P, N, M, rotation, elevation, t.maximum);
    Horizon horizon(P);
    // These hold, per reference frame j (from index 1), the point drawn for the previous test
    // frame, so each row is joined to the one before it.
    std::vector<int> prevX(std::size_t(M) + 1), prevTop(std::size_t(M) + 1);

    // The first test frame's edge and the base line along the reference.
    for (int j = 1; j <= M; ++j) {
        const int x = v.x(1, j);
        const int top = v.top(1, j, t.d(1, j));
        canvas.line(x, v.ground(1, j), x, top, kColorBrightWhite);
        prevX[std::size_t(j)] = x;
        prevTop[std::size_t(j)] = top;
    }
    canvas.line(v.x(1, M), v.ground(1, M), v.x0, v.y0, kColorBrightWhite);

    int k = 1;  // the next path point to look for
    for (int i = 1; i <= N; ++i) {
        int lastX = v.x(i, 1);
        int lastTop = v.top(i, 1, t.d(i, 1));
        canvas.line(lastX, v.ground(i, 1), lastX, lastTop, kColorBlack);
        for (int j = 1; j <= M; ++j) {
            const std::uint32_t color = palette[std::size_t(paletteLevel(t.d(i, j), colourStep))];
            const int x = v.x(i, j);
            const int top = v.top(i, j, t.d(i, j));
            horizon.drawLine(canvas, lastX, lastTop, x, top, color);
            // On the first row this joins a point to itself, because the edge loop above stored
            // the same points.
            horizon.drawLine(canvas, prevX[std::size_t(j)], prevTop[std::size_t(j)], x, top, color);
            prevX[std::size_t(j)] = x;
            prevTop[std::size_t(j)] = top;
            lastX = x;
            lastTop = top;
            // Path points are taken in the order the loops visit cells. A path that advances by
            // test frame, and within a test frame by reference frame, has every point recorded, up
            // to kMaxPathPoints.
            if (k <= t.pathLength && k <= kMaxPathPoints && t.q(k) == i && t.p(k) == j) {
                path->x[std::size_t(k)] = x;
                path->y[std::size_t(k)] = top;
                // Visibility is asked of the horizon as it stands just after this cell's lines are
                // drawn.
                path->visible[std::size_t(k)] = horizon.visible(x, top);
                ++k;
            }
        }
    }
    canvas.line(v.x0 + (N - 1) * v.a / v.S, v.y0 + (N - 1) * v.b / v.S, v.x0, v.y0, kColorBlack);
    canvas.text(std::max(0.0, v.x0 + 0.2 * P), 0.85 * v.y0, "Test word", 0xE0FFFF);
    canvas.text(double((v.x0 - 70) / 2), v.y0, "Reference", 0xFFFF00);
}

}  // namespace talvor::timewarp
