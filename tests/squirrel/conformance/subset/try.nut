try {
  print(1)
} catch (e) {}
