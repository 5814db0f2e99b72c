#!/usr/bin/python3
"""Builds the posture model package from the body-landmark network of @mediapipe/pose.

    /usr/bin/python3 posture_model.py <pose_landmark_lite.tflite> <package folder>

checks the network file's SHA-256, converts its landmark branch to ONNX (tflite_to_onnx.py) and wraps it
in the interface the engine runs: input "frames" [1, 16, 3, 288, 384] (16 frames oldest first, planar
RGB, bytes / 255) and output "slots" [1, 20]. The wrapper takes the newest frame, fits it into the
network's 256 x 256 input, runs the landmarks and computes the 20 slots with ONNX operators. The
package folder receives model.onnx.

Region: the whole 4:3 frame, scaled with its aspect kept to 256 x 192 and placed at the top of the
256 x 256 input, with a black band of 64 rows below. The network was trained on a square region around
the whole body; a user at a desk fills the camera's frame and their hips lie below it, so the body
continues below the picture. Measured on the test photographs (tracking quality, slot 11): this
placement gives 1.00 for the astronaut and the footballer and 0.01 for the building; the frame centred
between two bands gave the building 0.67, the frame stretched to the square 0.47 for the building and
0.34 for the astronaut, and a top-centred 288 x 288 crop 0.21 for the building and 0.05 for the
astronaut (whose shoulders it cut).

Landmarks are in the network's input pixels (the frame's proportions, as the placement keeps the aspect): x to the right, y down, z the depth (smaller is
nearer the camera), on the scale of x. "Left" and "right" are the person's own. Every angle is
atan(n / d) in degrees, where the division is guarded as n d / (d^2 + 1e-6), so that a person seen
exactly edge-on (d = 0) reads 0 instead of NaN or infinity.

| slot | value |
|---|---|
| 0 head pitch | atan((nose y - ear-midpoint y) / (ear-midpoint z - nose z)); looking down is positive |
| 1 head yaw | atan((right ear z - left ear z) / (left ear x - right ear x)); turning right is positive |
| 2 head roll | atan((right ear y - left ear y) / (left ear x - right ear x)); right ear lower is positive |
| 3 torso pitch | atan((hip-midpoint z - shoulder-midpoint z) / (hip-midpoint y - shoulder-midpoint y)) |
| 4 torso yaw proxy | slot 1's formula over the shoulders |
| 5 torso roll proxy | slot 2's formula over the shoulders |
| 6 neck forward | atan((shoulder-midpoint z - ear-midpoint z) / (shoulder-midpoint y - ear-midpoint y)) |
| 7 shoulder elevation | the absolute value of slot 5, degrees |
| 8 head-tracking pitch | atan((mouth-midpoint z - eye-midpoint z) / (mouth-midpoint y - eye-midpoint y)) |
| 9 head-tracking yaw | slot 1's formula over the eyes |
| 10 head-tracking roll | slot 2's formula over the outer eye corners |
| 11 tracking quality | presence x the mean visibility of nose, both ears and both shoulders |
| 12 uncertainty | 1 - slot 11 |
| 13-15 yaw reference | 1 - presence, presence x (1 - v), presence x v; v = left ear x right ear visibility |
| 16-18 roll reference | the same with v = the product of the two outer eye corners' visibilities |
| 19 frames in window | 16 (the runtime infers only on a full window) |

The references take the product of the two visibilities: a block is usable only when both of its points
are seen. The neck slot is a relative measure (the network's depth is an estimate); the user's
calibrated upright absorbs its offset.
"""
import hashlib
import os
import sys

import numpy as np
import onnx

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import tflite_reader  # noqa: E402
import tflite_to_onnx  # noqa: E402
from tflite_to_onnx import Graph, tensor_info  # noqa: E402

NETWORK_SHA256 = "f17bfbecadb61c3be1baa8b8d851cc6619c870a87167b32848ad20db306b9d61"
FRAMES = [1, 16, 3, 288, 384]
FRAME_H, FRAME_W = 288, 384
SIDE = 256
LANDMARKS = 39
VALUES = 5  # x, y, z, visibility logit, presence logit

NOSE, LEFT_EYE, RIGHT_EYE, LEFT_EYE_OUTER, RIGHT_EYE_OUTER = 0, 2, 5, 3, 6
LEFT_EAR, RIGHT_EAR, MOUTH_LEFT, MOUTH_RIGHT = 7, 8, 9, 10
LEFT_SHOULDER, RIGHT_SHOULDER, LEFT_HIP, RIGHT_HIP = 11, 12, 23, 24
X, Y, Z, VIS = 0, 1, 2, 3
GUARD = 1e-6


# The frame, scaled to ROWS x SIDE, sits at the top of the SIDE x SIDE input; a black band fills the rest.
ROWS = SIDE * FRAME_H // FRAME_W  # 192


def point(index, value):
    vector = np.zeros(LANDMARKS * VALUES, np.float32)
    vector[index * VALUES + value] = 1.0
    return vector


def mid(a, b, value):
    return 0.5 * (point(a, value) + point(b, value))


def angle_terms():
    """(numerator, denominator) linear maps over the 195 landmark values, one pair per angle."""
    ear_mid = lambda v: mid(LEFT_EAR, RIGHT_EAR, v)  # noqa: E731
    shoulder_mid = lambda v: mid(LEFT_SHOULDER, RIGHT_SHOULDER, v)  # noqa: E731

    def line(left, right, value):
        return point(right, value) - point(left, value), point(left, X) - point(right, X)

    return [
        (point(NOSE, Y) - ear_mid(Y), ear_mid(Z) - point(NOSE, Z)),  # 0 head pitch
        line(LEFT_EAR, RIGHT_EAR, Z),  # 1 head yaw
        line(LEFT_EAR, RIGHT_EAR, Y),  # 2 head roll
        (mid(LEFT_HIP, RIGHT_HIP, Z) - shoulder_mid(Z), mid(LEFT_HIP, RIGHT_HIP, Y) - shoulder_mid(Y)),  # 3
        line(LEFT_SHOULDER, RIGHT_SHOULDER, Z),  # 4 torso yaw
        line(LEFT_SHOULDER, RIGHT_SHOULDER, Y),  # 5 torso roll
        (shoulder_mid(Z) - ear_mid(Z), shoulder_mid(Y) - ear_mid(Y)),  # 6 neck forward
        (mid(MOUTH_LEFT, MOUTH_RIGHT, Z) - mid(LEFT_EYE, RIGHT_EYE, Z),
         mid(MOUTH_LEFT, MOUTH_RIGHT, Y) - mid(LEFT_EYE, RIGHT_EYE, Y)),  # 8 head-tracking pitch
        line(LEFT_EYE, RIGHT_EYE, Z),  # 9 head-tracking yaw
        line(LEFT_EYE_OUTER, RIGHT_EYE_OUTER, Y),  # 10 head-tracking roll
    ]


# The slot each angle goes to, in the order of angle_terms().
ANGLE_SLOTS = [0, 1, 2, 3, 4, 5, 6, 8, 9, 10]
SHOULDER_ROLL = 5  # index in angle_terms() whose absolute value is slot 7
QUALITY_POINTS = [NOSE, LEFT_EAR, RIGHT_EAR, LEFT_SHOULDER, RIGHT_SHOULDER]


# Scaling by 2/3 is exact area averaging over blocks of 3 x 3 pixels: each block becomes 2 x 2, the
# middle row and column shared between them. Along one axis, output pixel a of a block takes
# THIRDS[:, a] of its three input pixels.
THIRDS = np.array([[2 / 3, 0], [1 / 3, 1 / 3], [0, 2 / 3]], np.float32)


def shrink_by_thirds(g, image, planes):
    """Scales `image` [1, planes, height, width] by 2/3 in both axes.

    A convolution of stride 3 maps each 3 x 3 block of a plane to its 2 x 2 outputs as four channels; a
    transposed convolution of stride 2 puts each of those channels back at its place in the block.
    OpenCV 4.6 runs no linear Resize at this graph's opset; this is the same area averaging as
    before at a fraction of the cost of scaling with matrix products."""
    kernels = np.einsum("ia,jb->abij", THIRDS, THIRDS).reshape(4, 1, 3, 3)  # output (a, b), block (i, j)
    blocks = g.node("Conv", [image, g.const(np.tile(kernels, (planes, 1, 1, 1)), "thirds")],
                    kernel_shape=[3, 3], strides=[3, 3], group=planes)  # [1, planes * 4, height / 3, width / 3]
    places = np.eye(4, dtype=np.float32).reshape(4, 1, 2, 2)  # channel (a, b) to pixel (a, b) of the 2 x 2
    return g.node("ConvTranspose", [blocks, g.const(np.tile(places, (planes, 1, 1, 1)), "places")],
                  kernel_shape=[2, 2], strides=[2, 2], group=planes)


def fit_newest_frame(g, frames):
    """The newest frame of the window as the network's input [1, 3, 256, 256]. It is sliced straight
    from the 5-D window, so no operator reads the other fifteen frames."""
    newest = g.node("Slice", [frames, g.const(np.array([15], np.int64)), g.const(np.array([16], np.int64)),
                              g.const(np.array([1], np.int64))])
    newest = g.node("Reshape", [newest, g.const(np.array([1, 3, FRAME_H, FRAME_W], np.int64), "shape")])
    scaled = shrink_by_thirds(g, newest, 3)
    return g.node("Pad", [scaled], value=0.0, pads=[0, 0, 0, 0, 0, 0, SIDE - ROWS, 0])


def pick(g, vector, length, columns, weights=None):
    """vector [1, length] times a [length, len(columns)] map that takes the given columns (weighted)."""
    matrix = np.zeros((length, len(columns)), np.float32)
    for j, column in enumerate(columns):
        matrix[column, j] = 1.0 if weights is None else weights[j]
    return g.node("MatMul", [vector, g.const(matrix, "pick")])


def slots_from_landmarks(g, landmarks, presence):
    """The 20 slots [1, 20] from the landmarks [1, 195] and the presence score [1, 1]."""
    terms = angle_terms()
    numerators = g.node("MatMul", [landmarks, g.const(np.stack([n for n, _ in terms], axis=1), "num")])
    denominators = g.node("MatMul", [landmarks, g.const(np.stack([d for _, d in terms], axis=1), "den")])
    # n / d guarded as n d / (d^2 + eps): finite everywhere, n / d wherever |d| is more than a fraction
    # of a pixel.
    ratio = g.node("Div", [g.node("Mul", [numerators, denominators]),
                           g.node("Add", [g.node("Mul", [denominators, denominators]),
                                          g.const(np.array([GUARD], np.float32))])])
    angles = g.node("Mul", [g.node("Atan", [ratio]), g.const(np.array([180.0 / np.pi], np.float32))])
    magnitudes = g.node("Abs", [angles])

    visibility = g.node("Sigmoid", [pick(g, landmarks, LANDMARKS * VALUES,
                                         [i * VALUES + VIS for i in range(LANDMARKS)])])
    seen = g.node("MatMul", [visibility, g.const(
        np.array([[1.0 / len(QUALITY_POINTS) if i in QUALITY_POINTS else 0.0] for i in range(LANDMARKS)],
                 np.float32), "mean")])
    quality = g.node("Mul", [presence, seen])

    def both(a, b):
        return g.node("Mul", [pick(g, visibility, LANDMARKS, [a]), pick(g, visibility, LANDMARKS, [b])])

    yaw_seen = g.node("Mul", [presence, both(LEFT_EAR, RIGHT_EAR)])
    roll_seen = g.node("Mul", [presence, both(LEFT_EYE_OUTER, RIGHT_EYE_OUTER)])

    # features: 10 angles, their 10 magnitudes, presence, quality, presence x v (yaw), presence x v (roll)
    features = g.node("Concat", [angles, magnitudes, presence, quality, yaw_seen, roll_seen], axis=1)
    count = 2 * len(terms) + 4
    p, q, yaw, roll = 2 * len(terms), 2 * len(terms) + 1, 2 * len(terms) + 2, 2 * len(terms) + 3
    weights = np.zeros((count, 20), np.float32)
    bias = np.zeros((1, 20), np.float32)
    for j, slot in enumerate(ANGLE_SLOTS):
        weights[j, slot] = 1.0
    weights[len(terms) + SHOULDER_ROLL, 7] = 1.0
    weights[q, 11] = 1.0
    weights[q, 12], bias[0, 12] = -1.0, 1.0
    for first, seen_column in ((13, yaw), (16, roll)):
        weights[p, first], bias[0, first] = -1.0, 1.0  # 1 - presence
        weights[p, first + 1], weights[seen_column, first + 1] = 1.0, -1.0  # presence (1 - v)
        weights[seen_column, first + 2] = 1.0  # presence v
    bias[0, 19] = 16.0
    slots = g.node("MatMul", [features, g.const(weights, "slots_map")])
    return g.node("Add", [slots, g.const(bias, "slots_bias")], output="slots")


def build(network_bytes):
    network = tflite_reader.read(network_bytes)
    g = Graph()
    image = fit_newest_frame(g, "frames")
    converter = tflite_to_onnx.Converter(network, g)
    converter.bind(network.inputs[0], image)
    by_name = {network.tensors[i].name: i for i in network.outputs}
    landmarks, presence = converter.convert([by_name["Identity"], by_name["Identity_1"]])
    slots = slots_from_landmarks(g, landmarks, presence)
    model = g.model([tensor_info("frames", FRAMES)], [tensor_info(slots, [1, 20])], "ostrel_posture")
    onnx.checker.check_model(model)
    return model


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: posture_model.py <pose_landmark_lite.tflite> <package folder>\n")
        return 2
    source, package = argv[1], argv[2]
    try:
        with open(source, "rb") as f:
            network_bytes = f.read()
    except OSError as e:
        sys.stderr.write("posture model: cannot read %s: %s\n" % (source, e.strerror))
        return 1
    digest = hashlib.sha256(network_bytes).hexdigest()
    if digest != NETWORK_SHA256:
        sys.stderr.write("posture model: %s has SHA-256 %s, expected %s\n" % (source, digest, NETWORK_SHA256))
        return 1
    try:
        model = build(network_bytes)
    except (ValueError, onnx.checker.ValidationError) as e:
        sys.stderr.write("posture model: cannot convert %s: %s\n" % (source, e))
        return 1
    os.makedirs(package, exist_ok=True)
    target = os.path.join(package, "model.onnx")
    with open(target + ".tmp", "wb") as f:
        f.write(model.SerializeToString())
    os.replace(target + ".tmp", target)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
