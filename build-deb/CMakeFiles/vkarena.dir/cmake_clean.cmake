file(REMOVE_RECURSE
  "CMakeFiles/vkarena.dir/src/game/main.cc.o"
  "CMakeFiles/vkarena.dir/src/game/main.cc.o.d"
  "vkarena"
  "vkarena.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/vkarena.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
