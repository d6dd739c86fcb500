# Empty dependencies file for vkarena.
# This may be replaced when dependencies are built.
