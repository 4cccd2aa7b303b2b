#!/usr/bin/env python3
"""Draws the voice room's and the call bubble's own pictures (assets/images/chat/*.png and the shrink button).

Each icon is a stack of simple shapes (circles, rings, rounded boxes, thick strokes) rasterised with 3 x 3
samples per pixel at twice its logical size; the results are committed, so a build needs none of this. Run it
from the repository's root: tools/call_icons/make_call_icons.py
"""
import math
import os
import struct
import zlib

SAMPLES = 3
WHITE = (255, 255, 255, 255)
GLASS = (255, 255, 255, 56)
DARK = (49, 43, 62, 255)
RED = (249, 0, 60, 255)
GREEN = (29, 185, 84, 255)
VIOLET = (103, 21, 255, 255)
GREY = (150, 150, 160, 255)


def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw.extend((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
                  + chunk(b"IEND", b""))


# Shapes answer whether a point (in units of the icon's side, 0 to 1) lies inside.
def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, w, lower_only=False):
    def inside(x, y):
        if lower_only and y < cy:
            return False
        d = math.hypot(x - cx, y - cy)
        return r - w / 2 <= d <= r + w / 2
    return inside


def box(x0, y0, x1, y1, r=0.0):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        qx = max(x0 + r - x, 0, x - (x1 - r))
        qy = max(y0 + r - y, 0, y - (y1 - r))
        return qx * qx + qy * qy <= r * r
    return inside


def outline(x0, y0, x1, y1, r, w):
    outer = box(x0, y0, x1, y1, r)
    inner = box(x0 + w, y0 + w, x1 - w, y1 - w, max(0.0, r - w))
    return lambda x, y: outer(x, y) and not inner(x, y)


def stroke(ax, ay, bx, by, w):
    """A straight stroke with round ends."""
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy

    def inside(x, y):
        t = 0.0 if length == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length))
        px, py = ax + t * dx - x, ay + t * dy - y
        return px * px + py * py <= (w / 2) ** 2
    return inside


def rotated(shape, angle, cx=0.5, cy=0.5):
    c, s = math.cos(angle), math.sin(angle)
    return lambda x, y: shape(cx + (x - cx) * c + (y - cy) * s, cy - (x - cx) * s + (y - cy) * c)


def render(path, size, layers):
    """layers: (shape, colour) from the bottom up; size in pixels."""
    rows = []
    n = SAMPLES
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) / size
                    y = (py + (sy + 0.5) / n) / size
                    colour = (0, 0, 0, 0)
                    for shape, fill in layers:
                        if shape(x, y):
                            colour = over(fill, colour)
                    alpha = colour[3] / 255
                    acc[0] += colour[0] * alpha
                    acc[1] += colour[1] * alpha
                    acc[2] += colour[2] * alpha
                    acc[3] += alpha
            a = acc[3] / (n * n)
            if acc[3] > 0:
                row.append((round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]), round(a * 255)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    write_png(path, size, size, rows)


def over(top, bottom):
    ta, ba = top[3] / 255, bottom[3] / 255
    a = ta + ba * (1 - ta)
    if a == 0:
        return (0, 0, 0, 0)
    mix = [(top[i] * ta + bottom[i] * ba * (1 - ta)) / a for i in range(3)]
    return (round(mix[0]), round(mix[1]), round(mix[2]), round(a * 255))


def microphone(colour, scale=1.0, cx=0.5, cy=0.46):
    s = scale
    return [
        (box(cx - 0.08 * s, cy - 0.2 * s, cx + 0.08 * s, cy + 0.06 * s, 0.08 * s), colour),
        (ring(cx, cy - 0.02 * s, 0.15 * s, 0.04 * s, lower_only=True), colour),
        (stroke(cx, cy + 0.13 * s, cx, cy + 0.22 * s, 0.04 * s), colour),
        (stroke(cx - 0.08 * s, cy + 0.22 * s, cx + 0.08 * s, cy + 0.22 * s, 0.04 * s), colour),
    ]


def slash(colour, back=None):
    layers = []
    if back:
        layers.append((stroke(0.3, 0.26, 0.7, 0.74, 0.09), back))
    layers.append((stroke(0.3, 0.26, 0.7, 0.74, 0.045), colour))
    return layers


def monitor(colour, cx=0.5, cy=0.47, s=1.0):
    return [
        (outline(cx - 0.2 * s, cy - 0.15 * s, cx + 0.2 * s, cy + 0.12 * s, 0.03 * s, 0.04 * s), colour),
        (stroke(cx, cy + 0.12 * s, cx, cy + 0.19 * s, 0.04 * s), colour),
        (stroke(cx - 0.1 * s, cy + 0.2 * s, cx + 0.1 * s, cy + 0.2 * s, 0.04 * s), colour),
    ]


def person_plus(colour):
    return [
        (circle(0.44, 0.38, 0.09), colour),
        (lambda x, y: y <= 0.66 and (x - 0.44) ** 2 / 0.2 ** 2 + (y - 0.68) ** 2 / 0.17 ** 2 <= 1, colour),
        (stroke(0.7, 0.42, 0.7, 0.6, 0.045), colour),
        (stroke(0.61, 0.51, 0.79, 0.51, 0.045), colour),
    ]


def handset(colour, angle):
    """A phone's handset: a bar with a rounded bulb at each end, turned by angle."""
    shape_bar = box(0.28, 0.42, 0.72, 0.52, 0.05)
    shape_left = box(0.26, 0.44, 0.4, 0.62, 0.05)
    shape_right = box(0.6, 0.44, 0.74, 0.62, 0.05)
    return [(rotated(shape, angle), colour) for shape in (shape_bar, shape_left, shape_right)]


def corners(colour, outward):
    """The four corner marks of the enlarge (outward) and reduce buttons."""
    layers = []
    for sx in (-1, 1):
        for sy in (-1, 1):
            if outward:
                tip = (0.5 + sx * 0.2, 0.5 + sy * 0.2)
                layers.append((stroke(tip[0], tip[1], tip[0] - sx * 0.1, tip[1], 0.05), colour))
                layers.append((stroke(tip[0], tip[1], tip[0], tip[1] - sy * 0.1, 0.05), colour))
            else:
                tip = (0.5 + sx * 0.08, 0.5 + sy * 0.08)
                layers.append((stroke(tip[0], tip[1], tip[0] + sx * 0.1, tip[1], 0.05), colour))
                layers.append((stroke(tip[0], tip[1], tip[0], tip[1] + sy * 0.1, 0.05), colour))
    return layers


def background(path, width, height):
    top, bottom = (44, 30, 82), (16, 18, 38)
    rows = []
    for y in range(height):
        t = y / (height - 1)
        colour = tuple(round(top[i] + (bottom[i] - top[i]) * t) for i in range(3)) + (255,)
        rows.append([colour] * width)
    write_png(path, width, height, rows)


def main():
    folder = os.path.join("assets", "images", "chat")
    os.makedirs(folder, exist_ok=True)
    disc = circle(0.5, 0.5, 0.5)
    icon = lambda name: os.path.join(folder, name)
    background(icon("bg_call.png"), 390, 844)
    render(icon("answer.png"), 120, [(disc, GREEN)] + handset(WHITE, -0.7))
    render(icon("disinvite.png"), 120, [(disc, RED)] + handset(WHITE, 0.0))
    render(icon("hangup-v4.png"), 120, [(disc, RED)] + handset(WHITE, 0.0))
    render(icon("microphone_on-v4.png"), 120, [(disc, WHITE)] + microphone(DARK))
    render(icon("microphone_off-v4.png"), 120, [(disc, GLASS)] + microphone(WHITE) + slash(WHITE))
    render(icon("projection_on.png"), 120, [(disc, WHITE)] + monitor(VIOLET))
    render(icon("projection_off-v4.png"), 120, [(disc, GLASS)] + monitor(WHITE))
    render(icon("invite-v4.png"), 120, [(disc, GLASS)] + person_plus(WHITE))
    render(icon("isJoin.png"), 32, person_plus(WHITE))
    render(icon("self-banned-speaking-v4.png"), 32, microphone(RED, 1.3, 0.5, 0.48) + slash(RED))
    render(icon("other_banned_speaking.png"), 40, microphone(GREY, 1.3, 0.5, 0.48) + slash(GREY))
    render(icon("equipment.png"), 32, monitor(WHITE, s=1.5, cy=0.45))
    render(icon("share_screen_magnify.png"), 64, [(disc, (0, 0, 0, 110))] + corners(WHITE, True))
    render(icon("share_screen_lessen.png"), 64, [(disc, (0, 0, 0, 110))] + corners(WHITE, False))
    render(icon("float_ball_icon.png"), 40, [(disc, VIOLET)] + handset(WHITE, -0.7))
    # The desktop call window's and the invite picker's pictures.
    os.makedirs(os.path.join(folder, "pc"), exist_ok=True)
    render(icon("hangup.png"), 80, [(disc, RED)] + handset(WHITE, 0.0))
    render(icon("microphone_on.png"), 80, [(disc, WHITE)] + microphone(DARK))
    render(icon("microphone_off.png"), 80, [(disc, GLASS)] + microphone(WHITE) + slash(WHITE))
    render(icon("projection_off.png"), 80, [(disc, GLASS)] + monitor(WHITE))
    render(icon("Invite.png"), 80, [(disc, GLASS)] + person_plus(WHITE))
    render(icon("self_banned_speaking.png"), 32, microphone(RED, 1.3, 0.5, 0.48) + slash(RED))
    render(icon(os.path.join("pc", "more_menu.png")), 42,
           [(disc, (0, 0, 0, 110)), (circle(0.28, 0.5, 0.07), WHITE), (circle(0.5, 0.5, 0.07), WHITE),
            (circle(0.72, 0.5, 0.07), WHITE)])
    render(icon("pitch_on.png"), 40, [(disc, VIOLET), (stroke(0.28, 0.52, 0.44, 0.68, 0.08), WHITE),
                                      (stroke(0.44, 0.68, 0.74, 0.36, 0.08), WHITE)])
    render(icon("pitch_off.png"), 40, [(ring(0.5, 0.5, 0.46, 0.07), GREY)])
    render(os.path.join("assets", "images", "imag-shrink.png"), 68,
           [(stroke(0.25, 0.25, 0.45, 0.45, 0.07), WHITE), (stroke(0.45, 0.45, 0.45, 0.27, 0.07), WHITE),
            (stroke(0.45, 0.45, 0.27, 0.45, 0.07), WHITE), (stroke(0.75, 0.75, 0.55, 0.55, 0.07), WHITE),
            (stroke(0.55, 0.55, 0.55, 0.73, 0.07), WHITE), (stroke(0.55, 0.55, 0.73, 0.55, 0.07), WHITE)])


if __name__ == "__main__":
    main()
