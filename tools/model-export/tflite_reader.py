"""A small reader of TensorFlow Lite model files.

A .tflite file is a FlatBuffer of the public TensorFlow Lite schema. Debian packages no reader for it,
so this walks the buffer by the schema's field numbers and keeps only what the converter needs:
tensors (shape, type, buffer, name), buffers (raw bytes), operators (code, inputs, outputs and the
option fields of the operators we convert) and the subgraph's inputs and outputs.
"""
import struct

import numpy as np

# TensorType values of the schema.
TENSOR_TYPES = {0: np.float32, 1: np.float16, 2: np.int32, 3: np.uint8, 4: np.int64, 9: np.int8}

# BuiltinOperator values of the schema that this project meets.
BUILTIN_NAMES = {
    0: "ADD", 1: "AVERAGE_POOL_2D", 2: "CONCATENATION", 3: "CONV_2D", 4: "DEPTHWISE_CONV_2D",
    6: "DEQUANTIZE", 9: "FULLY_CONNECTED", 14: "LOGISTIC", 17: "MAX_POOL_2D", 18: "MUL", 19: "RELU",
    21: "RELU6", 22: "RESHAPE", 23: "RESIZE_BILINEAR", 34: "PAD", 39: "TRANSPOSE", 40: "MEAN",
}

# Fields of the option tables, by BuiltinOptions union type: (name, field number, struct format, default).
_PADDING = ("padding", 0, "b", 0)  # SAME = 0, VALID = 1
OPTION_FIELDS = {
    1: [_PADDING, ("stride_w", 1, "i", 0), ("stride_h", 2, "i", 0), ("activation", 3, "b", 0),
        ("dilation_w", 4, "i", 1), ("dilation_h", 5, "i", 1)],  # Conv2DOptions
    2: [_PADDING, ("stride_w", 1, "i", 0), ("stride_h", 2, "i", 0), ("depth_multiplier", 3, "i", 0),
        ("activation", 4, "b", 0), ("dilation_w", 5, "i", 1), ("dilation_h", 6, "i", 1)],  # DepthwiseConv2DOptions
    5: [_PADDING, ("stride_w", 1, "i", 0), ("stride_h", 2, "i", 0), ("filter_w", 3, "i", 0),
        ("filter_h", 4, "i", 0), ("activation", 5, "b", 0)],  # Pool2DOptions
    11: [("activation", 0, "b", 0)],  # AddOptions
}
# ActivationFunctionType values.
ACTIVATIONS = {0: None, 1: "RELU", 3: "RELU6"}


class _Table:
    """One FlatBuffer table: fields are looked up through its vtable."""

    def __init__(self, data, position):
        self.data = data
        self.position = position
        vtable = position - struct.unpack_from("<i", data, position)[0]
        self.vtable = vtable
        self.vtable_size = struct.unpack_from("<H", data, vtable)[0]

    def _offset(self, field):
        slot = 4 + 2 * field
        if slot >= self.vtable_size:
            return 0
        return struct.unpack_from("<H", self.data, self.vtable + slot)[0]

    def scalar(self, field, fmt, default=0):
        offset = self._offset(field)
        return default if offset == 0 else struct.unpack_from("<" + fmt, self.data, self.position + offset)[0]

    def _indirect(self, field):
        offset = self._offset(field)
        if offset == 0:
            return None
        at = self.position + offset
        return at + struct.unpack_from("<I", self.data, at)[0]

    def table(self, field):
        at = self._indirect(field)
        return None if at is None else _Table(self.data, at)

    def vector_bytes(self, field):
        at = self._indirect(field)
        if at is None:
            return b""
        length = struct.unpack_from("<I", self.data, at)[0]
        return self.data[at + 4:at + 4 + length]

    def vector(self, field, fmt):
        at = self._indirect(field)
        if at is None:
            return []
        length = struct.unpack_from("<I", self.data, at)[0]
        return list(struct.unpack_from("<%d%s" % (length, fmt), self.data, at + 4))

    def tables(self, field):
        at = self._indirect(field)
        if at is None:
            return []
        length = struct.unpack_from("<I", self.data, at)[0]
        items = []
        for i in range(length):
            element = at + 4 + 4 * i
            items.append(_Table(self.data, element + struct.unpack_from("<I", self.data, element)[0]))
        return items

    def string(self, field):
        return self.vector_bytes(field).decode("utf-8")


class Tensor:
    def __init__(self, index, shape, dtype, data, name):
        self.index = index
        self.shape = shape
        self.dtype = dtype
        self.data = data  # a NumPy array for constant tensors, else None
        self.name = name


class Operator:
    def __init__(self, name, inputs, outputs, options):
        self.name = name
        self.inputs = inputs
        self.outputs = outputs
        self.options = options


class Model:
    def __init__(self, tensors, operators, inputs, outputs):
        self.tensors = tensors
        self.operators = operators
        self.inputs = inputs
        self.outputs = outputs


def _options(operator_table, union_type):
    options = {}
    fields = OPTION_FIELDS.get(union_type)
    table = operator_table.table(4)  # builtin_options (field 3 is its union type)
    if fields is None or table is None:
        return options
    for name, field, fmt, default in fields:
        options[name] = table.scalar(field, fmt, default)
    return options


def read(data):
    """Reads the first subgraph of a .tflite file's bytes."""
    if data[4:8] != b"TFL3":
        raise ValueError("not a TensorFlow Lite model (no TFL3 identifier)")
    model = _Table(data, struct.unpack_from("<I", data, 0)[0])
    codes = []
    for code in model.tables(1):  # operator_codes
        deprecated = code.scalar(0, "b")
        builtin = code.scalar(3, "i")
        codes.append(max(deprecated, builtin))
    buffers = [buffer.vector_bytes(0) for buffer in model.tables(4)]
    subgraph = model.tables(2)[0]

    tensors = []
    for index, table in enumerate(subgraph.tables(0)):
        shape = table.vector(0, "i")
        type_code = table.scalar(1, "b")
        if type_code not in TENSOR_TYPES:
            raise ValueError("tensor %d has an unsupported type %d" % (index, type_code))
        dtype = TENSOR_TYPES[type_code]
        raw = buffers[table.scalar(2, "I")]
        data_array = np.frombuffer(raw, dtype=dtype).reshape(shape).copy() if raw else None
        tensors.append(Tensor(index, shape, dtype, data_array, table.string(3)))

    operators = []
    for table in subgraph.tables(3):
        code = codes[table.scalar(0, "I")]
        name = BUILTIN_NAMES.get(code, "BUILTIN_%d" % code)
        operators.append(Operator(name, table.vector(1, "i"), table.vector(2, "i"),
                                  _options(table, table.scalar(3, "B"))))
    return Model(tensors, operators, subgraph.vector(1, "i"), subgraph.vector(2, "i"))
