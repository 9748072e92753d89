foreach (v in 5) {}
