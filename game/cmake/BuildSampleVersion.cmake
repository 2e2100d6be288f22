# Builds one version of the sample game's content: gathers its content source into STAGE (the
# game's built-in templates, settings and localisation table, the module and the interface
# descriptors, then each folder of SOURCES in turn, a later one replacing an earlier one's files)
# and runs the content builder on it into OUTPUT, signed with KEY.
#   cmake -DSOURCES=a;b -DGAME_DIR=... -DMODULE=... -DDESCRIPTOR_DIR=... -DSTAGE=...
#         -DBUILD_CONTENT=... -DKEY=... -DOUTPUT=... -DVERSION=... -P BuildSampleVersion.cmake
foreach(required SOURCES GAME_DIR MODULE DESCRIPTOR_DIR STAGE BUILD_CONTENT KEY OUTPUT VERSION)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "BuildSampleVersion: ${required} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/res ${STAGE}/datas ${STAGE}/code)
foreach(template PrivacyPanel VideoPlay DownLoadPanel SdkLoading)
  file(COPY_FILE ${GAME_DIR}/templates/${template}.json ${STAGE}/res/${template}.json)
endforeach()
file(COPY_FILE ${GAME_DIR}/settings/frameworksettings.json ${STAGE}/frameworksettings.json)
file(COPY_FILE ${GAME_DIR}/datas/LocalLanguage.txt ${STAGE}/datas/LocalLanguage.txt)
file(COPY_FILE ${MODULE} ${STAGE}/code/HotUpdate.dll)
foreach(descriptor mscorlib.dll System.dll System.Core.dll)
  file(COPY_FILE ${DESCRIPTOR_DIR}/${descriptor}.bytes ${STAGE}/code/${descriptor})
endforeach()
# File by file: file(COPY) would skip a file whose time stamp equals the one it replaces.
foreach(source IN LISTS SOURCES)
  file(GLOB_RECURSE files RELATIVE ${source} ${source}/*)
  foreach(file IN LISTS files)
    get_filename_component(folder ${STAGE}/${file} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(COPY_FILE ${source}/${file} ${STAGE}/${file})
  endforeach()
endforeach()

execute_process(
  COMMAND ${BUILD_CONTENT} ${STAGE} ${OUTPUT} --signing-key ${KEY} --version ${VERSION}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The content builder failed on the sample's ${VERSION} (${status})")
endif()
