"""Converts the operators of a TensorFlow Lite network into ONNX nodes (opset 10).

Only what the body-landmark network uses is converted: DEQUANTIZE (float16 weights widened to float32
constants), CONV_2D, DEPTHWISE_CONV_2D (a grouped Conv), ADD, PAD, MAX_POOL_2D, RESHAPE and LOGISTIC,
with fused ReLU and ReLU6 (Clip). TensorFlow Lite keeps activations as NHWC; the ONNX graph keeps them
as NCHW, and "SAME" padding is written out as explicit, possibly asymmetric pads. Opset 10, because
OpenCV 4.6 refuses a Clip whose bounds are inputs and an Identity of a constant; for the same reason
constants are folded into initialisers rather than emitted as nodes.
"""
import numpy as np
from onnx import TensorProto, helper, numpy_helper

OPSET = 10


class Graph:
    """An ONNX graph under construction, with unique names for every node and constant."""

    def __init__(self, prefix=""):
        self.prefix = prefix
        self.nodes = []
        self.initializers = []
        self._count = 0

    def _name(self, hint):
        self._count += 1
        return "%s%s_%d" % (self.prefix, hint, self._count)

    def const(self, array, hint="const"):
        name = self._name(hint)
        self.initializers.append(numpy_helper.from_array(np.ascontiguousarray(array), name))
        return name

    def node(self, op, inputs, hint=None, output=None, **attrs):
        output = output or self._name(hint or op.lower())
        self.nodes.append(helper.make_node(op, list(inputs), [output], name=self._name(op), **attrs))
        return output

    def model(self, inputs, outputs, name):
        graph = helper.make_graph(self.nodes, name, inputs, outputs, self.initializers)
        model = helper.make_model(graph, producer_name="ostrel-model-export",
                                  opset_imports=[helper.make_opsetid("", OPSET)])
        model.ir_version = 5
        return model


def same_pads(size, kernel, stride, dilation=1):
    """TensorFlow's "SAME" padding of one spatial axis as (before, after); the extra pixel goes after."""
    out = -(-size // stride)
    total = max((out - 1) * stride + (kernel - 1) * dilation + 1 - size, 0)
    return total // 2, total - total // 2


def _spatial_pads(options, in_shape, kernel_hw):
    """ONNX pads [top, left, bottom, right] for an NHWC input shape."""
    if options["padding"] == 1:  # VALID
        return [0, 0, 0, 0]
    top, bottom = same_pads(in_shape[1], kernel_hw[0], options["stride_h"], options.get("dilation_h", 1))
    left, right = same_pads(in_shape[2], kernel_hw[1], options["stride_w"], options.get("dilation_w", 1))
    return [top, left, bottom, right]


def _activation(graph, value, code):
    if code == 0:
        return value
    if code == 1:
        return graph.node("Relu", [value])
    if code == 3:
        return graph.node("Clip", [value], min=0.0, max=6.0)
    raise ValueError("unsupported fused activation %d" % code)


class Converter:
    """Turns a subgraph of tflite_reader.Model into nodes of `graph`, tensor by tensor."""

    def __init__(self, model, graph):
        self.model = model
        self.graph = graph
        self.values = {}  # tflite tensor index -> ONNX value name (NCHW for 4-D activations)
        self.constants = {}  # tflite tensor index -> NumPy array (float16 widened)

    def constant(self, index):
        if index in self.constants:
            return self.constants[index]
        data = self.model.tensors[index].data
        if data is None:
            raise ValueError("tensor %d is not a constant" % index)
        return data

    def bind(self, index, value):
        self.values[index] = value

    def needed(self, outputs):
        """The operators that the given output tensors depend on, in file order."""
        producer = {op.outputs[0]: op for op in self.model.operators}
        seen, stack = set(), list(outputs)
        while stack:
            tensor = stack.pop()
            if tensor in seen:
                continue
            seen.add(tensor)
            if tensor in producer:
                stack.extend(i for i in producer[tensor].inputs if i >= 0)
        return [op for op in self.model.operators if op.outputs[0] in seen]

    def convert(self, outputs):
        for op in self.needed(outputs):
            handler = getattr(self, "_" + op.name.lower(), None)
            if handler is None:
                raise ValueError("unsupported operator " + op.name)
            handler(op)
        return [self.values[i] for i in outputs]

    def _shape(self, index):
        return self.model.tensors[index].shape

    def _dequantize(self, op):
        self.constants[op.outputs[0]] = self.constant(op.inputs[0]).astype(np.float32)

    def _bias(self, op, channels):
        if len(op.inputs) > 2 and op.inputs[2] >= 0:
            return self.constant(op.inputs[2]).astype(np.float32)
        return np.zeros((channels,), np.float32)

    def _conv_2d(self, op):
        weights = self.constant(op.inputs[1]).astype(np.float32)  # [O, KH, KW, I]
        o = op.options
        kernel = list(weights.shape[1:3])
        value = self.graph.node(
            "Conv",
            [self.values[op.inputs[0]], self.graph.const(weights.transpose(0, 3, 1, 2), "w"),
             self.graph.const(self._bias(op, weights.shape[0]), "b")],
            kernel_shape=kernel, strides=[o["stride_h"], o["stride_w"]],
            dilations=[o["dilation_h"], o["dilation_w"]], pads=_spatial_pads(o, self._shape(op.inputs[0]), kernel))
        self.bind(op.outputs[0], _activation(self.graph, value, o["activation"]))

    def _depthwise_conv_2d(self, op):
        weights = self.constant(op.inputs[1]).astype(np.float32)  # [1, KH, KW, I * multiplier]
        o = op.options
        channels_in = self._shape(op.inputs[0])[3]
        kernel = list(weights.shape[1:3])
        value = self.graph.node(
            "Conv",
            [self.values[op.inputs[0]], self.graph.const(weights.transpose(3, 0, 1, 2), "w"),
             self.graph.const(self._bias(op, weights.shape[3]), "b")],
            kernel_shape=kernel, strides=[o["stride_h"], o["stride_w"]], group=channels_in,
            dilations=[o["dilation_h"], o["dilation_w"]], pads=_spatial_pads(o, self._shape(op.inputs[0]), kernel))
        self.bind(op.outputs[0], _activation(self.graph, value, o["activation"]))

    def _operand(self, index):
        if index in self.values:
            return self.values[index]
        data = self.constant(index).astype(np.float32)
        if data.ndim == 4:
            data = data.transpose(0, 3, 1, 2)
        elif data.ndim == 1 and len(self._shape(index)) == 1:
            data = data.reshape(1, -1, 1, 1)  # a per-channel constant broadcast over NCHW
        return self.graph.const(data, "c")

    def _add(self, op):
        value = self.graph.node("Add", [self._operand(op.inputs[0]), self._operand(op.inputs[1])])
        self.bind(op.outputs[0], _activation(self.graph, value, op.options.get("activation", 0)))

    def _pad(self, op):
        paddings = self.constant(op.inputs[1]).astype(np.int64)  # [[before, after]] per NHWC axis
        nchw = paddings[[0, 3, 1, 2]]
        pads = list(nchw[:, 0]) + list(nchw[:, 1])
        self.bind(op.outputs[0],
                  self.graph.node("Pad", [self.values[op.inputs[0]]], pads=[int(p) for p in pads], value=0.0))

    def _max_pool_2d(self, op):
        o = op.options
        kernel = [o["filter_h"], o["filter_w"]]
        value = self.graph.node("MaxPool", [self.values[op.inputs[0]]], kernel_shape=kernel,
                                strides=[o["stride_h"], o["stride_w"]],
                                pads=_spatial_pads(o, self._shape(op.inputs[0]), kernel))
        self.bind(op.outputs[0], _activation(self.graph, value, o["activation"]))

    def _reshape(self, op):
        source = self.values[op.inputs[0]]
        in_shape = self._shape(op.inputs[0])
        if len(in_shape) == 4 and not (in_shape[1] == 1 and in_shape[2] == 1):
            source = self.graph.node("Transpose", [source], perm=[0, 2, 3, 1])  # back to NHWC order
        target = np.array(self._shape(op.outputs[0]), np.int64)
        value = self.graph.node("Reshape", [source, self.graph.const(target, "shape")])
        if len(target) == 4:
            value = self.graph.node("Transpose", [value], perm=[0, 3, 1, 2])
        self.bind(op.outputs[0], value)

    def _logistic(self, op):
        self.bind(op.outputs[0], self.graph.node("Sigmoid", [self.values[op.inputs[0]]]))


def tensor_info(name, shape):
    return helper.make_tensor_value_info(name, TensorProto.FLOAT, shape)
