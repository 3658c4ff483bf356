# SPDX-License-Identifier: MIT
# Apple's AudioUnitSDK, compiled from where it lies (the project copies none of its files):
# OSTREL_AUDIOUNITSDK_DIR, or else the first that exists of ../shared/third_party/AudioUnitSDK-1.4.0
# beside this checkout and, when this checkout is a clone of a local repository, beside that
# repository. Sets OSTREL_AUDIOUNITSDK to the folder found, or to nothing.

set(OSTREL_AUDIOUNITSDK_DIR "" CACHE PATH
  "Apple's AudioUnitSDK 1.4.0: a clone of https://github.com/apple/AudioUnitSDK at tag AudioUnitSDK-1.4.0")

include(${CMAKE_CURRENT_LIST_DIR}/third_party_folder.cmake)
ostrel_find_third_party(OSTREL_AUDIOUNITSDK OSTREL_AUDIOUNITSDK_DIR AudioUnitSDK-1.4.0
  src/AudioUnitSDK/AUBase.cpp AudioUnitSDK)

if(NOT OSTREL_AUDIOUNITSDK)
  message(STATUS "Audio Unit: skipped, Apple's AudioUnitSDK 1.4.0 was not found (set "
    "OSTREL_AUDIOUNITSDK_DIR to a clone of https://github.com/apple/AudioUnitSDK at tag "
    "AudioUnitSDK-1.4.0, or run scripts/install-deps.sh)")
  return()
endif()
message(STATUS "Audio Unit: Apple's AudioUnitSDK at ${OSTREL_AUDIOUNITSDK}")

# The nine sources an effect needs. The SDK is written in C++23 (<expected>), so it and
# everything that includes its headers build as C++23.
set(_sdk_sources AUBase AUBuffer AUBufferAllocator AUEffectBase AUInputElement AUOutputElement
  AUPlugInDispatch AUScopeElement ComponentBase)
list(TRANSFORM _sdk_sources PREPEND ${OSTREL_AUDIOUNITSDK}/src/AudioUnitSDK/)
list(TRANSFORM _sdk_sources APPEND .cpp)
add_library(audio_unit_sdk STATIC ${_sdk_sources})
target_include_directories(audio_unit_sdk SYSTEM PUBLIC ${OSTREL_AUDIOUNITSDK}/include)
target_compile_features(audio_unit_sdk PUBLIC cxx_std_23)
target_link_libraries(audio_unit_sdk PRIVATE ostrel_build_flags)
# Apple's sources carry clang's pragmas, marks and attributes.
target_compile_options(audio_unit_sdk PRIVATE -Wno-unknown-pragmas -Wno-attributes)
# On a Mac the SDK builds on Apple's frameworks, for the component that ships. OSTREL_AU_STANDINS
# builds it on our stand-ins there too, as everywhere else: the Audio Unit's tests need that
# build, since their host hands the unit the stand-ins' objects (the workflow runs them so).
option(OSTREL_AU_STANDINS
  "macOS: build the Audio Unit on the framework stand-ins, as its tests load it, not as it ships" OFF)
if(APPLE AND NOT OSTREL_AU_STANDINS)
  target_link_libraries(audio_unit_sdk PUBLIC
    "-framework AudioToolbox" "-framework CoreAudio" "-framework CoreFoundation")
else()
  # Our stand-ins for the macOS frameworks, and the SDK's build hook for GCC.
  target_include_directories(audio_unit_sdk SYSTEM PUBLIC ${PROJECT_SOURCE_DIR}/platform/macos/sdk_prefix)
  target_link_libraries(audio_unit_sdk PUBLIC macos_frameworks)
endif()
