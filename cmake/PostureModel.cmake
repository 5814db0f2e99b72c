# The shipped posture model. The build converts the body-landmark network of the npm package
# @mediapipe/pose (installed by scripts/setup-machine from assets/model) into the model package
# (a folder holding model.onnx), seals it with the configured pass phrase and installs it, with the
# network's licence and attribution, into share/OstrelPosture beside the programs' folder, where the
# application looks first. Targets and variables for others:
#   ostrel_posture_model   the custom target that produces all of it
#   OSTREL_MODEL_FILE      ${CMAKE_BINARY_DIR}/share/OstrelPosture/OstrelPosture-int8.ostrel-model
#   OSTREL_MODEL_PACKAGE   the unsealed model package folder

set(OSTREL_MODEL_NETWORK ${CMAKE_SOURCE_DIR}/assets/model/node_modules/@mediapipe/pose/pose_landmark_lite.tflite)
if(NOT EXISTS ${OSTREL_MODEL_NETWORK})
  message(FATAL_ERROR "The posture network (npm package @mediapipe/pose) is not installed: run scripts/setup-machine")
endif()

add_library(OstrelModelSealing STATIC ${CMAKE_SOURCE_DIR}/tools/model-seal/ModelSealing.cpp)
target_include_directories(OstrelModelSealing PUBLIC ${CMAKE_SOURCE_DIR}/tools/model-seal)
target_link_libraries(OstrelModelSealing PUBLIC OstrelKitDevices)
ostrel_warnings(OstrelModelSealing)

add_executable(ostrel-model-seal ${CMAKE_SOURCE_DIR}/tools/model-seal/main.cpp)
target_link_libraries(ostrel-model-seal PRIVATE OstrelModelSealing)
ostrel_warnings(ostrel-model-seal)

set(OSTREL_MODEL_DIR ${CMAKE_BINARY_DIR}/share/OstrelPosture)
set(OSTREL_MODEL_FILE ${OSTREL_MODEL_DIR}/OstrelPosture-int8.ostrel-model)
set(OSTREL_MODEL_PACKAGE ${CMAKE_BINARY_DIR}/model-export/OstrelPosture-int8.mlpackage)
file(GLOB OSTREL_MODEL_EXPORT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/model-export/*.py)

add_custom_command(
  OUTPUT ${OSTREL_MODEL_PACKAGE}/model.onnx
  COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tools/model-export/posture_model.py ${OSTREL_MODEL_NETWORK}
          ${OSTREL_MODEL_PACKAGE}
  DEPENDS ${OSTREL_MODEL_NETWORK} ${OSTREL_MODEL_EXPORT_SOURCES}
  COMMENT "Converting the body-landmark network into the posture model"
  VERBATIM)
add_custom_command(
  OUTPUT ${OSTREL_MODEL_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${OSTREL_MODEL_DIR}
  COMMAND ostrel-model-seal ${OSTREL_MODEL_PACKAGE} ${OSTREL_MODEL_FILE}
  DEPENDS ${OSTREL_MODEL_PACKAGE}/model.onnx ostrel-model-seal
  COMMENT "Sealing the posture model"
  VERBATIM)
add_custom_command(
  OUTPUT ${OSTREL_MODEL_DIR}/LICENSE-Apache-2.0 ${OSTREL_MODEL_DIR}/NOTICE
  COMMAND ${CMAKE_COMMAND} -E make_directory ${OSTREL_MODEL_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy /usr/share/common-licenses/Apache-2.0 ${OSTREL_MODEL_DIR}/LICENSE-Apache-2.0
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/assets/model/NOTICE ${OSTREL_MODEL_DIR}/NOTICE
  DEPENDS /usr/share/common-licenses/Apache-2.0 ${CMAKE_SOURCE_DIR}/assets/model/NOTICE
  VERBATIM)
add_custom_target(ostrel_posture_model ALL
                  DEPENDS ${OSTREL_MODEL_FILE} ${OSTREL_MODEL_DIR}/LICENSE-Apache-2.0 ${OSTREL_MODEL_DIR}/NOTICE)
