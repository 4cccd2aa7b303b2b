#!/usr/bin/env python3
"""Makes the client's own short sounds (assets/sounds/*.mp3) from sine tones.

The MP3 encoding goes through Debian's libmp3lame0 with ctypes; the results are committed, so a build
needs neither this script nor the library. Run it from the repository's root: tools/sounds/make_sounds.py
"""
import ctypes
import math
import os
import sys

RATE = 22050


def tone(freqs, seconds, volume=0.6, fade=0.01):
    """A chord of sine tones with short fades at both ends."""
    n = int(RATE * seconds)
    edge = max(1, int(RATE * fade))
    out = []
    for i in range(n):
        t = i / RATE
        value = sum(math.sin(2 * math.pi * f * t) for f in freqs) / len(freqs)
        gain = min(1.0, i / edge, (n - 1 - i) / edge)
        out.append(value * volume * gain)
    return out


def glide(start, end, seconds, volume=0.6):
    n = int(RATE * seconds)
    out = []
    phase = 0.0
    edge = int(RATE * 0.01)
    for i in range(n):
        f = start + (end - start) * i / n
        phase += 2 * math.pi * f / RATE
        gain = min(1.0, i / edge, (n - 1 - i) / edge)
        out.append(math.sin(phase) * volume * gain)
    return out


def silence(seconds):
    return [0.0] * int(RATE * seconds)


SOUNDS = {
    # A short rising blip.
    "send_message.mp3": glide(880, 1320, 0.14),
    # Two notes up.
    "receive_message.mp3": tone([660], 0.12) + silence(0.03) + tone([990], 0.18),
    # The incoming ring: two bursts of a two-tone chord, then a pause; it loops.
    "video_chat_tip_receive.mp3": tone([440, 480], 0.4) + silence(0.2) + tone([440, 480], 0.4) + silence(1.2),
    # The outgoing ring: one long tone and a pause; it loops.
    "video_chat_tip_sender.mp3": tone([425], 1.0, volume=0.5) + silence(1.5),
    # Three falling beeps.
    "hang_up.mp3": tone([660], 0.12) + silence(0.05) + tone([550], 0.12) + silence(0.05) + tone([440], 0.2),
}


def encode(samples, lame):
    pcm = (ctypes.c_short * len(samples))(*[int(max(-1.0, min(1.0, s)) * 32000) for s in samples])
    gfp = lame.lame_init()
    lame.lame_set_in_samplerate(gfp, RATE)
    lame.lame_set_out_samplerate(gfp, RATE)
    lame.lame_set_num_channels(gfp, 1)
    lame.lame_set_mode(gfp, 3)  # mono
    lame.lame_set_brate(gfp, 48)
    lame.lame_set_bWriteVbrTag(gfp, 0)
    if lame.lame_init_params(gfp) < 0:
        raise RuntimeError("lame_init_params failed")
    size = int(1.25 * len(samples) + 7200)
    buffer = (ctypes.c_ubyte * size)()
    written = lame.lame_encode_buffer(gfp, pcm, pcm, len(samples), buffer, size)
    data = bytes(buffer[:written])
    written = lame.lame_encode_flush(gfp, buffer, size)
    data += bytes(buffer[:written])
    lame.lame_close(gfp)
    return data


def main():
    lame = ctypes.CDLL("libmp3lame.so.0")
    lame.lame_init.restype = ctypes.c_void_p
    for name in ("lame_set_in_samplerate", "lame_set_out_samplerate", "lame_set_num_channels", "lame_set_mode",
                 "lame_set_brate", "lame_set_bWriteVbrTag", "lame_init_params", "lame_encode_flush", "lame_close",
                 "lame_encode_buffer"):
        getattr(lame, name).argtypes = None
    lame.lame_set_in_samplerate.argtypes = [ctypes.c_void_p, ctypes.c_int]
    lame.lame_set_out_samplerate.argtypes = [ctypes.c_void_p, ctypes.c_int]
    lame.lame_set_num_channels.argtypes = [ctypes.c_void_p, ctypes.c_int]
    lame.lame_set_mode.argtypes = [ctypes.c_void_p, ctypes.c_int]
    lame.lame_set_brate.argtypes = [ctypes.c_void_p, ctypes.c_int]
    lame.lame_set_bWriteVbrTag.argtypes = [ctypes.c_void_p, ctypes.c_int]
    lame.lame_init_params.argtypes = [ctypes.c_void_p]
    lame.lame_close.argtypes = [ctypes.c_void_p]
    lame.lame_encode_buffer.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int,
                                        ctypes.c_void_p, ctypes.c_int]
    lame.lame_encode_flush.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int]
    folder = os.path.join("assets", "sounds")
    os.makedirs(folder, exist_ok=True)
    for name, samples in SOUNDS.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(encode(samples, lame))
        print(name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
