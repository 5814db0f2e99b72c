#!/usr/bin/python3
"""Writes the tiny posture models that the device tests load.

Each model takes the input "frames" [1, 16, 3, 288, 384] (16 frames, oldest first, planar RGB,
values 0..1) and gives the output "slots".

- posture-tiny.onnx: 20 slots. Slot k (k < 16) is the mean byte value of frame k (the mean of its
  three planes times 255), so a window of uniform frames reads back as their byte values in window
  order. Slots 16 to 18 are 0, 0 and 1; slot 19 is 16 (a full window).
- posture-19-slots.onnx: the same network with only 19 slots (a model of the wrong shape).
- posture-predict-fails.onnx: loads, but its reshape cannot fit the input, so every prediction fails.

Run from anywhere: /usr/bin/python3 scripts/make-test-models.py
"""
import os

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

FRAMES = [1, 16, 3, 288, 384]
PLANES = 16 * 3
OUT_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "Devices", "models")


def window_means_model(slot_count, reshape_to, frames_shape=FRAMES):
    # Gemm with transB: the weights are stored as [slots, planes].
    weights = np.zeros((slot_count, PLANES), dtype=np.float32)
    bias = np.zeros((slot_count,), dtype=np.float32)
    for frame in range(min(16, slot_count)):
        for plane in range(3):
            weights[frame, frame * 3 + plane] = 255.0 / 3.0
    if slot_count == 20:
        bias[18] = 1.0
        bias[19] = 16.0
    nodes = [
        helper.make_node("Reshape", ["frames", "planes_shape"], ["planes"]),
        helper.make_node("GlobalAveragePool", ["planes"], ["plane_means"]),
        helper.make_node("Flatten", ["plane_means"], ["flat"], axis=1),
        helper.make_node("Gemm", ["flat", "weights", "bias"], ["slots"], transB=1),
    ]
    initializers = [
        numpy_helper.from_array(np.array(reshape_to, dtype=np.int64), "planes_shape"),
        numpy_helper.from_array(weights, "weights"),
        numpy_helper.from_array(bias, "bias"),
    ]
    graph = helper.make_graph(
        nodes,
        "posture_tiny",
        [helper.make_tensor_value_info("frames", TensorProto.FLOAT, frames_shape)],
        [helper.make_tensor_value_info("slots", TensorProto.FLOAT, [1, slot_count])],
        initializers,
    )
    model = helper.make_model(graph, producer_name="ostrel-test-models",
                              opset_imports=[helper.make_opsetid("", 13)])
    model.ir_version = 7
    return model


def write(name, model, check=True):
    if check:
        onnx.checker.check_model(model)
    path = os.path.join(OUT_DIR, name)
    with open(path, "wb") as out:
        out.write(model.SerializeToString())
    print(path, os.path.getsize(path), "bytes")


def main():
    os.makedirs(OUT_DIR, exist_ok=True)
    write("posture-tiny.onnx", window_means_model(20, [1, PLANES, 288, 384]))
    write("posture-19-slots.onnx", window_means_model(19, [1, PLANES, 288, 384]))
    # 1000 planes of 7 values cannot hold the 5,308,416 input values. The frame size is left open in
    # the declared input, so the loader cannot see the mismatch and only a prediction fails.
    open_shape = [1, 16, 3, "height", "width"]
    write("posture-predict-fails.onnx", window_means_model(20, [1, 1000, 7, 1], open_shape))


if __name__ == "__main__":
    main()
