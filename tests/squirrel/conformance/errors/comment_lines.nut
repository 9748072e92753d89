/* a comment
   over
   three lines */
	local a = 1 b
