# Empty compiler generated dependencies file for vkcore.
# This may be replaced when dependencies are built.
