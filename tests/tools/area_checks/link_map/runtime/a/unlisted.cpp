// a unit of the link check's fixture tree
