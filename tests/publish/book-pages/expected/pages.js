var pageCount = 3;
