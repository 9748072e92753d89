local t = {
  constructor = 1
}
