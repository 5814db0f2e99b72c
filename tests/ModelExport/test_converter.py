"""The TensorFlow Lite to ONNX converter, operator by operator, against NumPy references.

Each case is a one- or two-operator TensorFlow Lite graph built in memory; the converted ONNX graph
runs in OpenCV's DNN module (the engine's runtime) and must match a plain NumPy evaluation of the
TensorFlow Lite semantics (NHWC, "SAME" padding with the odd pixel after, fused activations).
"""
import os
import sys
import tempfile
import unittest

import cv2
import numpy as np
import onnx

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "model-export"))

import tflite_to_onnx  # noqa: E402
from tflite_reader import Model, Operator, Tensor  # noqa: E402

SAME, VALID = 0, 1
NONE, RELU, RELU6 = 0, 1, 3
rng = np.random.default_rng(7)


def reference_pads(size, kernel, stride, padding):
    if padding == VALID:
        return 0, 0, (size - kernel) // stride + 1
    out = -(-size // stride)
    total = max((out - 1) * stride + kernel - size, 0)
    return total // 2, total - total // 2, out


def reference_window(x, kh, kw, stride, padding, fill):
    """Yields (i, j, window) over an NHWC input, with TensorFlow's padding filled by `fill`."""
    top, bottom, out_h = reference_pads(x.shape[1], kh, stride, padding)
    left, right, out_w = reference_pads(x.shape[2], kw, stride, padding)
    padded = np.pad(x, ((0, 0), (top, bottom), (left, right), (0, 0)), constant_values=fill)
    for i in range(out_h):
        for j in range(out_w):
            yield i, j, out_h, out_w, padded[0, i * stride:i * stride + kh, j * stride:j * stride + kw, :]


def reference_activation(y, code):
    return {NONE: y, RELU: np.maximum(y, 0), RELU6: np.clip(y, 0, 6)}[code]


def reference_conv(x, w, b, stride, padding, activation):  # w [O, KH, KW, I]
    out = None
    for i, j, out_h, out_w, window in reference_window(x, w.shape[1], w.shape[2], stride, padding, 0.0):
        if out is None:
            out = np.zeros((1, out_h, out_w, w.shape[0]), np.float64)
        out[0, i, j] = np.tensordot(w, window, axes=([1, 2, 3], [0, 1, 2])) + b
    return reference_activation(out, activation)


def reference_depthwise(x, w, b, stride, padding, activation):  # w [1, KH, KW, C]
    out = None
    for i, j, out_h, out_w, window in reference_window(x, w.shape[1], w.shape[2], stride, padding, 0.0):
        if out is None:
            out = np.zeros((1, out_h, out_w, w.shape[3]), np.float64)
        out[0, i, j] = (window * w[0]).sum(axis=(0, 1)) + b
    return reference_activation(out, activation)


def reference_max_pool(x, k, stride, padding):
    out = None
    for i, j, out_h, out_w, window in reference_window(x, k, k, stride, padding, -np.inf):
        if out is None:
            out = np.zeros((1, out_h, out_w, x.shape[3]), np.float64)
        out[0, i, j] = window.max(axis=(0, 1))
    return out


class Builder:
    """A TensorFlow Lite graph in memory: tensor 0 is the NHWC input."""

    def __init__(self, input_shape):
        self.tensors = [Tensor(0, list(input_shape), np.float32, None, "input")]
        self.operators = []

    def tensor(self, shape, data=None):
        index = len(self.tensors)
        dtype = np.float32 if data is None else data.dtype.type
        self.tensors.append(Tensor(index, list(shape), dtype, data, "t%d" % index))
        return index

    def op(self, name, inputs, out_shape, **options):
        out = self.tensor(out_shape)
        self.operators.append(Operator(name, inputs, [out], options))
        return out


def run_converted(builder, output, x):
    """The converted graph's output for the NHWC input x, back in the output tensor's layout."""
    model = Model(builder.tensors, builder.operators, [0], [output])
    graph = tflite_to_onnx.Graph()
    converter = tflite_to_onnx.Converter(model, graph)
    converter.bind(0, "input")
    (value,) = converter.convert([output])
    graph.node("Relu", [graph.node("Add", [value, graph.const(np.array([100.0], np.float32))])],
               output="out")  # OpenCV cannot end a graph on a bare input; shift back below
    shape = builder.tensors[output].shape
    onnx_shape = [shape[0], shape[3], shape[1], shape[2]] if len(shape) == 4 else shape
    onnx_model = graph.model([tflite_to_onnx.tensor_info("input", [1, x.shape[3], x.shape[1], x.shape[2]])],
                             [tflite_to_onnx.tensor_info("out", onnx_shape)], "case")
    onnx.checker.check_model(onnx_model)
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "case.onnx")
        onnx.save(onnx_model, path)
        net = cv2.dnn.readNetFromONNX(path)
    net.setInput(np.ascontiguousarray(x.transpose(0, 3, 1, 2)), "input")
    y = net.forward("out") - 100.0
    return y.transpose(0, 2, 3, 1) if len(shape) == 4 else y.reshape(shape)


def conv_case(size, kernel, stride, padding, activation=NONE, depthwise=False, float16=False):
    channels, outs = 3, 3 if depthwise else 4
    x = rng.uniform(-1, 1, (1, size, size, channels)).astype(np.float32)
    w = rng.uniform(-1, 1, (1, kernel, kernel, channels) if depthwise else (outs, kernel, kernel, channels))
    b = rng.uniform(-1, 1, (outs,)).astype(np.float32)
    builder = Builder(x.shape)
    if float16:
        w = w.astype(np.float16)
        weights = builder.op("DEQUANTIZE", [builder.tensor(w.shape, w)], w.shape)
    else:
        w = w.astype(np.float32)
        weights = builder.tensor(w.shape, w)
    bias = builder.tensor(b.shape, b)
    reference = (reference_depthwise if depthwise else reference_conv)(x, w.astype(np.float64), b, stride, padding,
                                                                      activation)
    options = dict(padding=padding, stride_w=stride, stride_h=stride, activation=activation, dilation_w=1,
                   dilation_h=1)
    if depthwise:
        options["depth_multiplier"] = 1
    out = builder.op("DEPTHWISE_CONV_2D" if depthwise else "CONV_2D", [0, weights, bias], reference.shape, **options)
    return builder, out, x, reference


class ConverterTest(unittest.TestCase):
    def check(self, builder, out, x, reference):
        np.testing.assert_allclose(run_converted(builder, out, x), reference, atol=1e-4)

    def test_same_padding_puts_the_odd_pixel_after(self):
        # (size, kernel, stride) -> (before, after), TensorFlow's documented "SAME" rule.
        for (size, kernel, stride), pads in {(5, 3, 1): (1, 1), (5, 3, 2): (1, 1), (6, 3, 2): (0, 1),
                                             (6, 5, 2): (1, 2), (4, 2, 2): (0, 0), (5, 2, 2): (0, 1)}.items():
            self.assertEqual(tflite_to_onnx.same_pads(size, kernel, stride), pads, (size, kernel, stride))

    def test_operators_match_their_numpy_references(self):
        cases = {
            "conv SAME odd stride 1": conv_case(5, 3, 1, SAME),
            "conv SAME odd stride 2": conv_case(7, 3, 2, SAME),
            "conv SAME even stride 2 (asymmetric)": conv_case(6, 3, 2, SAME, RELU6),
            "conv SAME even kernel 2 stride 2": conv_case(6, 2, 2, SAME, RELU),
            "conv VALID stride 2": conv_case(7, 3, 2, VALID),
            "conv float16 weights": conv_case(6, 3, 1, SAME, RELU6, float16=True),
            "depthwise SAME odd stride 1": conv_case(5, 3, 1, SAME, RELU6, depthwise=True),
            "depthwise SAME even stride 2 (asymmetric)": conv_case(8, 5, 2, SAME, RELU6, depthwise=True),
            "depthwise float16 weights": conv_case(6, 3, 2, SAME, depthwise=True, float16=True),
        }
        for name, case in cases.items():
            with self.subTest(name):
                self.check(*case)

    def test_pad_max_pool_add_logistic_and_reshape(self):
        x = rng.uniform(-8, 8, (1, 5, 5, 2)).astype(np.float32)
        paddings = np.array([[0, 0], [1, 2], [0, 1], [0, 0]], np.int32)

        builder = Builder(x.shape)
        padded = builder.op("PAD", [0, builder.tensor([4, 2], paddings)], [1, 8, 6, 2])
        self.check(builder, padded, x, np.pad(x, paddings))

        for size, padding in ((5, SAME), (6, SAME), (5, VALID)):
            with self.subTest(size=size, padding=padding):
                y = x if size == 5 else rng.uniform(-8, 8, (1, 6, 6, 2)).astype(np.float32)
                reference = reference_max_pool(y, 2, 2, padding)
                builder = Builder(y.shape)
                pooled = builder.op("MAX_POOL_2D", [0], reference.shape, padding=padding, stride_w=2, stride_h=2,
                                    filter_w=2, filter_h=2, activation=NONE)
                self.check(builder, pooled, y, reference)

        builder = Builder(x.shape)
        doubled = builder.op("ADD", [0, 0], x.shape, activation=RELU6)
        self.check(builder, doubled, x, np.clip(2 * x, 0, 6))

        builder = Builder(x.shape)
        squashed = builder.op("LOGISTIC", [0], x.shape)
        self.check(builder, squashed, x, 1 / (1 + np.exp(-x.astype(np.float64))))

        builder = Builder(x.shape)
        flat = builder.op("RESHAPE", [0, builder.tensor([2], np.array([1, 50], np.int32))], [1, 50])
        self.check(builder, flat, x, x.reshape(1, 50))  # NHWC element order, not NCHW


if __name__ == "__main__":
    unittest.main()
