#!/usr/bin/python3
"""Writes KWin 6's output configuration (kwinoutputconfig.json) for the
outputs of its X11-windowed backend, X11-0, X11-1...: each WIDTHxHEIGHT
logical pixels at SCALE, side by side from the left, the first one the
primary. KWin otherwise gives outputs that report no physical size the
scale 1, whatever --scale asked.

    kwin_output_config.py PATH WIDTH HEIGHT SCALE COUNT"""
import json
import sys

path, width, height, scale, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]), \
    int(sys.argv[5])


def output(index):
    return {"connectorName": "X11-%d" % index,
            "mode": {"width": round(width * scale), "height": round(height * scale), "refreshRate": 60000},
            "scale": scale, "transform": "Normal", "overscan": 0, "rgbRange": "Automatic", "vrrPolicy": "Never",
            "highDynamicRange": False, "wideColorGamut": False, "autoRotation": "InTabletMode",
            "iccProfilePath": "", "colorProfileSource": "sRGB", "brightness": 1, "sdrBrightness": 200,
            "sdrGamutWideness": 0, "allowSdrSoftwareBrightness": True, "colorPowerTradeoff": "PreferEfficiency"}


setup = {"lidClosed": False,
         "outputs": [{"enabled": True, "outputIndex": index, "position": {"x": width * index, "y": 0},
                      "priority": index} for index in range(count)]}
with open(path, "w") as f:
    json.dump([{"name": "outputs", "data": [output(index) for index in range(count)]},
               {"name": "setups", "data": [setup]}], f, indent=1)
