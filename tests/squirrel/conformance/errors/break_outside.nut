if (true) break
