file(REMOVE_RECURSE
  "CMakeFiles/vk_debian_docs"
  "changelog.gz"
  "vkarena.6.gz"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/vk_debian_docs.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
