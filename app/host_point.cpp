/*
 * Works out whether a tray host's click point is in device pixels or GDK units, then converts it
 * to GDK units. Both readings are tried against the pointer first and the monitors second.
 */
#include "app/host_point.h"

#include <algorithm>
#include <cstdlib>

namespace tembrix {
namespace {

int floorDiv(int value, int divisor) {
  const int quotient = value / divisor;
  // Rounds down where plain division rounds toward zero: at scale 2, -3 becomes -2 rather than -1,
  // which matters for monitors left of or above the origin.
  return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

Point fromDevicePixels(Point host, int scale) { return {floorDiv(host.x, scale), floorDiv(host.y, scale)}; }

// The distance along the farther axis: a square neighbourhood is enough here.
int distance(Point a, Point b) { return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)); }

bool onAMonitor(Point point, const std::vector<Rect>& monitors) {
  return std::any_of(monitors.begin(), monitors.end(),
                     [&](const Rect& monitor) { return monitor.contains(point.x, point.y); });
}

}  // namespace

HostPointUnits hostPointUnits(Point host, const HostPointContext& context) {
  if (context.scale <= 1) return HostPointUnits::GdkUnits;
  const Point asDevice = fromDevicePixels(host, context.scale);
  if (context.pointer) {
    const int fromDevice = distance(asDevice, *context.pointer);
    const int fromGdk = distance(host, *context.pointer);
    // At scale 2, host (200, 100) with the pointer at (102, 50) is 2 away read as device pixels
    // and 98 away as GDK units, so device pixels win. A tie also goes to device pixels.
    if (std::min(fromDevice, fromGdk) <= kHostPointNearPointer) {
      return fromGdk < fromDevice ? HostPointUnits::GdkUnits : HostPointUnits::DevicePixels;
    }
  }
  const bool deviceFits = onAMonitor(asDevice, context.monitors);
  const bool gdkFits = onAMonitor(host, context.monitors);
  if (gdkFits && !deviceFits) return HostPointUnits::GdkUnits;
  return HostPointUnits::DevicePixels;
}

Point hostPointToGdk(Point host, const HostPointContext& context) {
  if (hostPointUnits(host, context) == HostPointUnits::GdkUnits) return host;
  return fromDevicePixels(host, context.scale);
}

}  // namespace tembrix
