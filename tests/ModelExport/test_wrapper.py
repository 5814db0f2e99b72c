"""The wrapper the posture model puts around the landmark network: how it takes the newest frame of the
window and fits it into the network's input, run in OpenCV's DNN module (the engine's runtime)."""
import os
import sys
import tempfile
import unittest

import cv2
import numpy as np
import onnx

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "model-export"))

import posture_model  # noqa: E402
import tflite_to_onnx  # noqa: E402

rng = np.random.default_rng(11)


def fitted(window):
    """The network input that fit_newest_frame makes of `window` [1, 16, 3, 288, 384], and its graph."""
    graph = tflite_to_onnx.Graph()
    out = posture_model.fit_newest_frame(graph, "frames")
    model = graph.model([tflite_to_onnx.tensor_info("frames", posture_model.FRAMES)],
                        [tflite_to_onnx.tensor_info(out, [1, 3, 256, 256])], "wrapper")
    onnx.checker.check_model(model)
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "wrapper.onnx")
        onnx.save(model, path)
        net = cv2.dnn.readNetFromONNX(path)
    net.setInput(window, "frames")
    return net.forward(out), model


class WrapperTest(unittest.TestCase):
    def test_newest_frame_is_area_scaled_to_the_top_of_the_square(self):
        window = rng.uniform(0, 1, posture_model.FRAMES).astype(np.float32)
        image, _ = fitted(window)
        self.assertEqual(image.shape, (1, 3, 256, 256))
        # Area averaging by 2/3 as OpenCV's own INTER_AREA scales a picture.
        newest = window[0, 15].transpose(1, 2, 0)
        reference = cv2.resize(newest, (256, 192), interpolation=cv2.INTER_AREA).transpose(2, 0, 1)
        np.testing.assert_allclose(image[0, :, :192], reference, atol=1e-5)
        self.assertFalse(image[0, :, 192:].any(), "the band below the frame is black")

    def test_only_the_newest_frame_is_read(self):
        window = rng.uniform(0, 1, posture_model.FRAMES).astype(np.float32)
        image, model = fitted(window)
        window[0, :15] = rng.uniform(0, 1, window[0, :15].shape)
        np.testing.assert_array_equal(fitted(window)[0], image)
        # The window goes to one operator only, the one that cuts the newest frame out of it.
        readers = [node.op_type for node in model.graph.node if "frames" in node.input]
        self.assertEqual(readers, ["Slice"])


if __name__ == "__main__":
    unittest.main()
