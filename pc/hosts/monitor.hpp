// The shape of a VGA monitor: every mode fills the same 4:3 tube, whatever its pixel count, so
// 360 x 480 has wide pixels and 320 x 200 or 640 x 400 tall ones. The window and the terminal's
// pictures place the mode's picture with this one transform, and map the pointer back through it.
#pragma once

#include <algorithm>
#include <cmath>

namespace pc {

struct MonitorFit {
  int left = 0, top = 0, width = 0, height = 0;  // in the area's units
};

// Where a picture_w x picture_h picture appears at 4:3 in an area of area_w x area_h units, each
// unit unit_aspect times as tall as it is wide (1 for square pixels), centred and letter-boxed.
// When the picture is enlarged, one axis is kept at a whole number of units a pixel if that
// costs at most a tenth of the size, so that pixels repeat evenly along it.
// lround for the non-negative sizes here, without libm, which the reader otherwise never loads.
inline int round_size(double v) {
  const long whole = static_cast<long>(v);
  return static_cast<int>(whole + (v - static_cast<double>(whole) >= 0.5 ? 1 : 0));
}

inline MonitorFit fit_monitor(int area_w, int area_h, int picture_w, int picture_h,
                              double unit_aspect = 1.0) {
  MonitorFit fit;
  if (area_w <= 0 || area_h <= 0 || picture_w <= 0 || picture_h <= 0 || unit_aspect <= 0)
    return fit;
  // s: the size of a quarter of the tube's width (and a third of its height), in area widths.
  const double full = std::min(area_w / 4.0, area_h * unit_aspect / 3.0);
  double s = full;
  const double per_pixel_x = 4 * full / picture_w;
  const double per_pixel_y = 3 * full / unit_aspect / picture_h;
  double snapped = 0;
  if (per_pixel_x >= 1)
    snapped = std::max(snapped, std::floor(per_pixel_x + 1e-9) * picture_w / 4.0);
  if (per_pixel_y >= 1)
    snapped = std::max(snapped, std::floor(per_pixel_y + 1e-9) * picture_h * unit_aspect / 3.0);
  if (snapped >= 0.9 * full) s = snapped;
  fit.width = std::clamp(round_size(4 * s), 1, area_w);
  fit.height = std::clamp(round_size(3 * s / unit_aspect), 1, area_h);
  fit.left = (area_w - fit.width) / 2;
  fit.top = (area_h - fit.height) / 2;
  return fit;
}

}  // namespace pc
