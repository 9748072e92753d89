local x = extends
